#!/usr/bin/env bash
# Takes the README's screenshots: installs what is missing (Xvfb among it), builds,
# then runs every screenshot driver build/tests/screenshots_* on a virtual X server.
# Each driver brings real windows into their states and writes PNGs into the folder
# given to it (docs/screenshots/).
#   scripts/screenshots.sh [output-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
Usage: scripts/screenshots.sh [output-folder]

Builds the screenshot drivers (build/tests/screenshots_*) and runs each on a virtual
X server (Xvfb) with a window manager (openbox), writing PNG files into output-folder (default docs/screenshots/).
Installs what is missing first (scripts/install-deps.sh).

  -h, --help    print this help and exit

Exit status: 0 when every driver succeeded; 1 when one failed or no driver was
built; 2 for an option it does not take.
EOF
}

case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -*) echo "screenshots.sh: unknown option '$1'" >&2; echo "Try 'scripts/screenshots.sh --help'." >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "screenshots.sh: one output folder at most" >&2
  exit 2
fi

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
  # A window manager frames the windows, as on a desktop (the framed pictures need it).
  if ! xvfb-run -a -s "-screen 0 1600x1200x24" sh -c \
      'openbox >/dev/null 2>&1 & wm=$!; sleep 1; "$0" "$1"; rc=$?; kill $wm 2>/dev/null; exit $rc' \
      "$driver" "$out"; then
    echo "$driver failed" >&2
    status=1
  fi
done
exit $status
