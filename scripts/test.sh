#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs every test; then runs them all again built with the
# sanitizers, and runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
bash scripts/format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMB_BUILD_TESTS=ON -DTAMB_BUILD_BENCHMARKS=ON
cmake --build build
(cd build && ctest --output-on-failure --timeout 300 -j "$(nproc)")

bash scripts/sanitize.sh
bash scripts/fuzz.sh
