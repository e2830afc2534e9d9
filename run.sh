#!/usr/bin/env bash
# Installs what is missing, builds the suite into build/, and runs the main job.
# For now: the command-line tool on a sample settings file, in build/sample/.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

cli=build/bin/vorantix-cli
sample=build/sample
mkdir -p "$sample"

echo
echo "== vorantix-cli new: the New settings (port 1)"
"$cli" new "$sample/New.vrx"

echo
echo "== A hand-edited copy: port 4, a stage length that Mono Single cannot have, a comb"
echo "   fundamental below its range, a panel-lock value out of range"
# Line numbers from the file layout: port on line 2, PanelLock on line 5, record of
# configuration c stage s starts at 7 + 3757 * (2c + s - 1).
awk -v OFS='' '
  NR == 2     { print "4\r"; next }                      # iCommPort
  NR == 5     { print "9\r"; next }                      # PanelLock (0..2)
  NR == 3617  { print "17\r"; next }                     # configuration 0 stage 1 StageTaps
  NR == 22549 { print "5\r"; next }                      # configuration 3 stage 1 FilterType: Comb
  NR == 26168 { print "0.5\r"; next }                    # its CombFundamental (Hz)
  { print }' "$sample/New.vrx" > "$sample/Edited.vrx"

echo
echo "== vorantix-cli normalise: read it as Open does, normalise every record, write the result"
"$cli" normalise "$sample/Edited.vrx" "$sample/Normalised.vrx"

echo
echo "== What normalisation changed (line: edited -> normalised)"
paste -d '\t' <(tr -d '\r' < "$sample/Edited.vrx") <(tr -d '\r' < "$sample/Normalised.vrx") |
  awk -F '\t' '$1 != $2 { printf "  line %d: %s -> %s\n", NR, $1, $2 }' | head -40

echo
echo "== A damaged file is refused with the program's message, and nothing is written"
head -c 20000 "$sample/New.vrx" > "$sample/Damaged.vrx"
if "$cli" normalise "$sample/Damaged.vrx" "$sample/Normalised.vrx"; then
  echo "unexpected: the damaged file was accepted" >&2
  exit 1
fi
echo
echo "Sample files are in $sample/."
