#!/usr/bin/env bash
# Installs what is missing, builds the suite into build/, starts the virtual unit on
# COM1 and programs it from the command-line tool with a sample session: the whole
# programming run (port search, firmware update, panel lock, all seven filters),
# then what the unit now holds. (The configuration program's window comes later.)
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

cli=build/bin/vorantix-cli
work=build/run
mkdir -p "$work"

# COM1 is the symlink in the ports folder. Use the user's folder unless COM1 there
# already names a real device, which we leave alone.
ports="${XDG_CONFIG_HOME:-$HOME/.config}/vorantix/ports"
if [ -e "$ports/COM1" ] && [[ "$(readlink "$ports/COM1")" != /dev/pts/* ]]; then
  export XDG_CONFIG_HOME="$PWD/$work/config"
  ports="$XDG_CONFIG_HOME/vorantix/ports"
  echo "(COM1 in your ports folder names a real device; using $ports for this run)"
fi
mkdir -p "$ports"

echo
echo "== Starting the virtual unit on COM1 (firmware 0001.0001, older than the shipped file)"
build/bin/vorantix-unit --link "$ports/COM1" --state "$work/unit" --firmware-version 0001.0001 \
  > "$work/unit.out" 2> "$work/unit.log" &
unit=$!
trap 'kill "$unit" 2>/dev/null || true; wait "$unit" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q '^ready' "$work/unit.out" 2>/dev/null && break
  sleep 0.1
done
cat "$work/unit.out"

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
