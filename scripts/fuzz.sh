#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan) into build-fuzz/
# and runs them, one after another, niced.
#   scripts/fuzz.sh                    every target for 60 s
#   scripts/fuzz.sh TARGET [SECONDS]   one target (a folder name in fuzz/corpus/)
#   scripts/fuzz.sh all [SECONDS]      every target for SECONDS each
#   scripts/fuzz.sh --list             the targets
# The committed seeds (fuzz/corpus/TARGET) are read; new inputs go to
# build-fuzz/corpus/TARGET, so the committed corpus changes only on purpose. A crash,
# leak, hang (10 s per input) or broken property stops the target, leaves the input in
# build-fuzz/artifacts/TARGET/ and makes the exit status non-zero.
# Environment: FUZZ_JOBS (build jobs, default 2), FUZZ_ARGS (more libFuzzer flags),
# FUZZ_RUNS (stop after this many inputs, or after SECONDS if that comes first).
set -euo pipefail
cd "$(dirname "$0")/.."

targets_all() { ls fuzz/corpus; }

if [ "${1:-}" = "--list" ]; then
  targets_all
  exit 0
fi
which=${1:-all}
seconds=${2:-60}
if [ "$which" = all ]; then
  targets=$(targets_all)
elif [ -d "fuzz/corpus/$which" ]; then
  targets=$which
else
  echo "No fuzz target '$which'. Targets: $(targets_all | tr '\n' ' ')" >&2
  exit 2
fi

./scripts/install-deps.sh

build=build-fuzz
launcher=()
if [ -z "${VX_NO_CCACHE:-}" ] && command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORANTIX_FUZZ=ON "${launcher[@]}" >/dev/null
fi
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
nice cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target "${build_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
status=0
summary=()
for t in $targets; do
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  log="$build/logs/$t.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  limit=(-max_total_time="$seconds")
  if [ -n "${FUZZ_RUNS:-}" ]; then limit+=(-runs="$FUZZ_RUNS"); fi
  set +e
  # shellcheck disable=SC2086
  nice -n 10 "$build/fuzz/fuzz_$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
    -dict="fuzz/dict/$t.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    ${FUZZ_ARGS:-} "$work" "fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1 | sed 's/corp: //' || true)
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $rc; input in $artifacts/, log $log)"
    status=1
  fi
  line="$t: ${runs:-?} runs, ${speed:-?} exec/s, corpus ${corpus:-?}: $result"
  summary+=("$line")
  echo "$line"
  if [ $rc -ne 0 ]; then
    grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$log" | head -20 >&2 || true
  fi
done
if [ ${#summary[@]} -gt 1 ]; then
  echo "---"
  printf '%s\n' "${summary[@]}"
fi
exit $status
