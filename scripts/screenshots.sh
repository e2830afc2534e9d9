#!/usr/bin/env bash
# Takes the README's screenshots: installs what is missing (Xvfb among it), builds,
# then runs every screenshot driver build/tests/screenshots_* on a virtual X server.
# Each driver brings real windows into their states and writes PNGs into the folder
# given to it (docs/screenshots/).
#   scripts/screenshots.sh [output-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/screenshots}
./scripts/install-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Only the drivers and what they need.
targets=$(cmake --build build --target help | sed -n 's/^\(screenshots_[A-Za-z0-9_]*\):.*/\1/p')
if [ -z "$targets" ]; then
  echo "no screenshot drivers in this build" >&2
  exit 1
fi
# shellcheck disable=SC2086
cmake --build build -j2 --target $targets

mkdir -p "$out"
# Drivers that play sound get a silent audio output of their own (a PulseAudio null
# sink in a private runtime folder), when PulseAudio is installed.
if command -v pulseaudio >/dev/null 2>&1; then
  pulse_dir=$(mktemp -d)
  if XDG_RUNTIME_DIR=$pulse_dir pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
      --load="module-null-sink sink_name=silent" --load=module-native-protocol-unix >/dev/null 2>&1; then
    export XDG_RUNTIME_DIR=$pulse_dir
    trap 'pulseaudio --kill >/dev/null 2>&1 || true; rm -rf "$pulse_dir"' EXIT
  else
    rm -rf "$pulse_dir"
  fi
fi
status=0
for driver in build/tests/screenshots_*; do
  [ -x "$driver" ] || continue
  echo "== $driver"
  if ! xvfb-run -a -s "-screen 0 1600x1200x24" "$driver" "$out"; then
    echo "$driver failed" >&2
    status=1
  fi
done
exit $status
