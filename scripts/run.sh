#!/usr/bin/env bash
# Sets up, builds and runs tamb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A fresh build directory builds tamb alone, so the tests' packages are not needed; scripts/test.sh
# turns the tests on in the same directory, and that choice is kept from then on.
options=()
[ -f build/CMakeCache.txt ] || options=(-DTAMB_BUILD_TESTS=OFF -DTAMB_BUILD_BENCHMARKS=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build build --target tamb
exec build/src/tamb "$@"
