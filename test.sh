#!/usr/bin/env bash
# Installs what is missing, builds the whole suite and runs every test.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
Usage: ./test.sh [--sanitize]

Installs the Debian packages the suite needs (scripts/install-deps.sh, which asks for
sudo when something is missing), builds everything and runs every test with CTest.

  (no option)   build in build/ and run the tests there
  --sanitize    build the tests with AddressSanitizer and UBSan in build-asan/ and
                run them there (the benchmarks are not built)
  -h, --help    print this help and exit

Exit status: 0 when every test passed; non-zero when installing, building or a test
failed; 2 for an option it does not take.
EOF
}

sanitize=0
for arg in "$@"; do
  case "$arg" in
    -h|--help) usage; exit 0 ;;
    --sanitize) sanitize=1 ;;
    *) echo "test.sh: unknown option '$arg'" >&2; echo "Try './test.sh --help'." >&2; exit 2 ;;
  esac
done

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "$sanitize" = 1 ]; then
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
# Most tests wait on a real line (the virtual unit at the cable's pace, time-outs
# counted in tenths) rather than compute: two per core keep the cores busy.
ctest --output-on-failure -j"$((2 * jobs))" --no-tests=error
