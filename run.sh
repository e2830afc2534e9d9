#!/usr/bin/env bash
# Installs what is missing, builds the suite into build/, and runs the main job:
#   ./run.sh         the configuration program Vorantix IV on the virtual unit (COM1)
#   ./run.sh --cli   the command-line demo: a whole programming run from vorantix-cli,
#                    then what the unit holds
# Files of a run are in build/run/ (the unit's state in build/run/unit/).
set -euo pipefail
cd "$(dirname "$0")"

mode=window
case "${1:-}" in
  "") ;;
  --cli) mode=cli ;;
  -h|--help)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 0 ;;
  *)
    echo "unknown option: $1 (try --help)" >&2
    exit 2 ;;
esac

./scripts/install-deps.sh
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
source scripts/compiler-cache.sh
cmake -S . -B build -G Ninja "${cmake_args[@]}"
# Only what this script starts; ./test.sh builds the rest.
cmake --build build -j"$(nproc)" --target vorantix4 tapscope vorantix-cli vorantix-unit vorantix vx_data

work=build/run
mkdir -p "$work"

# COM1 of a run is a link in a ports folder of the run's own, so the operator's ports
# folder (their adapters, a unit they run) is never touched; the other COM ports lead
# nowhere rather than to this machine's serial ports.
export XDG_CONFIG_HOME="$PWD/$work/config"
export VORANTIX_FALLBACK_TTY="$PWD/$work/no-such-tty"
ports="$XDG_CONFIG_HOME/vorantix/ports"
mkdir -p "$ports"
rm -f "$ports/COM1"   # what an earlier run that was killed left behind

# Starts the virtual unit on the link $1 with the extra flags that follow; stops the
# script with an error when it never reports ready. The unit stops when the script ends.
start_unit() {
  local link=$1
  shift
  rm -f "$work/unit.out"
  build/bin/vorantix-unit --link "$link" --state "$work/unit" "$@" > "$work/unit.out" 2> "$work/unit.log" &
  unit=$!
  trap 'kill "$unit" 2>/dev/null || true; wait "$unit" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    grep -q '^ready' "$work/unit.out" 2>/dev/null && break
    kill -0 "$unit" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^ready' "$work/unit.out" 2>/dev/null; then
    echo "error: the virtual unit did not report ready; its log ($work/unit.log):" >&2
    cat "$work/unit.log" >&2 || true
    exit 1
  fi
  cat "$work/unit.out"
}

if [ "$mode" = window ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: Vorantix IV is a window program and needs one." >&2
    echo "On a machine without a screen it runs on a virtual X server (it stays unseen" >&2
    echo "there until it is closed):" >&2
    echo "  xvfb-run -a -s \"-screen 0 1600x1200x24\" ./run.sh" >&2
    echo "The command-line demo needs no display: ./run.sh --cli" >&2
    exit 1
  fi
  echo "== Starting the virtual unit on COM1 (real cable timing)"
  start_unit "$ports/COM1" --pace
  echo
  echo "== Vorantix IV, started in $work/ (its Last Session.vrx is kept there)."
  echo "   File > Program Vorantix IV programs the unit; the unit stops when the program exits."
  (cd "$work" && "$OLDPWD/build/bin/vorantix4")
  exit 0
fi

cli=build/bin/vorantix-cli

echo
echo "== Starting the virtual unit on COM1 (firmware 0001.0001, older than the shipped file)"
start_unit "$ports/COM1" --firmware-version 0001.0001

echo
echo "== A session: the New settings with a lowpass on configuration A, panel locked at A"
"$cli" new "$work/Session.vrx"
# Line numbers from the file layout: PanelLock on line 5, ModeSwitch on line 6; the
# record of configuration c stage s starts at 7 + 3757 * (2c + s - 1).
awk '
  NR == 5     { print "1\r"; next }    # PanelLock: mode switch locked
  NR == 6     { print "4\r"; next }    # ModeSwitch: position A
  NR == 22549 { print "1\r"; next }    # configuration A stage 1: Lowpass
  { print }' "$work/Session.vrx" > "$work/Edited.vrx"
"$cli" normalise "$work/Edited.vrx" "$work/Session.vrx"

echo
echo "== vorantix-cli program: the whole programming run against the unit on COM1"
"$cli" program "$work/Session.vrx" --port COM1 --yes

echo
echo "== What the unit holds now"
"$cli" firmware-version --port COM1
"$cli" lock-settings --port COM1
"$cli" image "$work/Session.vrx" "$work/Expected.bin"
if cmp -s "$work/Expected.bin" "$work/unit/filter.bin"; then
  echo "The unit's stored filter image equals the image built from the session (229376 bytes)."
else
  echo "unexpected: the unit's stored image differs from the session's image" >&2
  exit 1
fi
echo
echo "Files of this run are in $work/ (the unit's state in $work/unit/)."
