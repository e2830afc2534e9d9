#!/usr/bin/env bash
# Installs what is missing, builds the whole suite and runs every test.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  # The benchmarks are built (and so compile-checked) by the normal build; the
  # sanitizer build only needs what the tests run.
  cmake_args+=(-DVORANTIX_SANITIZE=ON -DVORANTIX_BENCH=OFF)
fi

./scripts/install-deps.sh
source scripts/compiler-cache.sh

jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir" -j"$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cd "$build_dir"
ctest --output-on-failure -j"$jobs" --no-tests=error
