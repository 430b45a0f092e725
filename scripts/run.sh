#!/usr/bin/env bash
# Sets up, builds and runs tamb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tamb
exec build/src/tamb "$@"
