#!/usr/bin/env python3
"""The preview against sox doing the same work on the same file, both on one core.

Work: a 48 kHz stereo recording resampled to 12000 Hz, an 1800-tap FIR (the 300-2500 Hz
bandpass of configuration A in Stereo Linked) on each channel, resampled back to
48 kHz. sox gets the coefficients as text (`vorantix-cli coefs`) for its `fir` effect:

    sox --single-threaded IN OUT rate -h 12000 fir COEFS rate -h 48000

Prints each tool's best wall-clock and CPU time over --runs runs and the ratio
sox / preview (above 1: the preview is faster). Target: ratio at least 1.

    bench/audio/preview_vs_sox.py --build build [--seconds 120] [--runs 3]
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from preview_session import STEREO_BANDPASS, make_session, measured, one_core  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=120)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    cli = os.path.abspath(os.path.join(args.build, "bin", "vorantix-cli"))
    core = one_core()
    with tempfile.TemporaryDirectory(prefix="vx-preview-vs-sox-") as tmp:
        session = os.path.join(tmp, "session.vrx")
        make_session(cli, session, STEREO_BANDPASS)
        coefs = os.path.join(tmp, "coefs.txt")
        with open(coefs, "w") as f:
            subprocess.run([cli, "coefs", session, "3", "1"], check=True, stdout=f)
        source = os.path.join(tmp, "in.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", source, "synth", str(args.seconds),
                        "pinknoise", "pinknoise", "vol", "0.2"], check=True)

        preview = [cli, "preview", session, "3", source, os.path.join(tmp, "preview.wav")]
        sox = ["sox", "-D", "--single-threaded", source, os.path.join(tmp, "sox.wav"),
               "rate", "-h", "12000", "fir", coefs, "rate", "-h", "48000"]
        best = {}
        for name, command in (("preview", preview), ("sox", sox)):
            runs = [measured(command, core) for _ in range(args.runs)]
            best[name] = (min(r[0] for r in runs), min(r[1] for r in runs))
        print("recording: %d s, 48000 Hz stereo, 16-bit WAV; one core (%d); best of %d runs"
              % (args.seconds, core, args.runs))
        for name in ("preview", "sox"):
            wall, cpu = best[name]
            print("%-8s wall %7.3f s  cpu %7.3f s  (%6.0fx real time)" % (name, wall, cpu, args.seconds / wall))
        ratio = best["sox"][0] / best["preview"][0]
        print("ratio sox / preview: wall %.2f, cpu %.2f  (target: wall at least 1)"
              % (ratio, best["sox"][1] / best["preview"][1]))
        return 0 if ratio >= 1.0 else 1


if __name__ == "__main__":
    sys.exit(main())
