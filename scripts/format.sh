#!/usr/bin/env bash
# Checks that every C++ file is as clang-format leaves it; with "--fix", formats them in place.
# Debian 12's clang-format (14) is the reference: another version may format a few lines otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some files are not formatted; run: bash scripts/format.sh --fix" >&2
  exit 1
fi
