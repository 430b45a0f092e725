#!/usr/bin/env bash
# Builds the tests (no benchmarks) and the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize, and runs every test there. Any sanitizer report,
# a leak included, ends its program with a failure and so fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-env.sh

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTAMB_BUILD_BENCHMARKS=OFF -DTAMB_BUILD_FUZZERS=ON
cmake --build build-sanitize
cd build-sanitize
ctest --output-on-failure --timeout 600 -j "$(nproc)"
