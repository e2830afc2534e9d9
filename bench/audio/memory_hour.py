#!/usr/bin/env python3
"""Peak resident memory of a preview of a one-hour 48 kHz stereo recording.

Makes the file (16-bit WAV, about 660 MiB) in a temporary folder, renders it with
`vorantix-cli preview` through the Stereo Linked 1800-tap bandpass pair and through a
3600-tap adaptive stage, prints each run's time and peak RSS, and deletes the files.
Target: under 100 MiB resident.

    bench/audio/memory_hour.py --build build [--seconds 3600]
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from preview_session import ADAPTIVE_3600, STEREO_BANDPASS, make_session, measured  # noqa: E402

LIMIT_MIB = 100.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=3600)
    args = parser.parse_args()
    cli = os.path.abspath(os.path.join(args.build, "bin", "vorantix-cli"))
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="vx-preview-memory-") as tmp:
        source = os.path.join(tmp, "hour.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", source, "synth", str(args.seconds),
                        "whitenoise", "vol", "0.1"], check=True)
        print("recording: %d s, 48000 Hz stereo, %.0f MiB" % (args.seconds, os.path.getsize(source) / 2**20))
        for name, records, configuration in (("two 1800-tap fixed stages, Stereo Linked", STEREO_BANDPASS, 3),
                                             ("one 3600-tap adaptive stage", ADAPTIVE_3600, 0)):
            session = os.path.join(tmp, "session.vrx")
            make_session(cli, session, records)
            out = os.path.join(tmp, "out.wav")
            wall, cpu, rss = measured([cli, "preview", session, str(configuration), source, out])
            os.remove(out)
            worst = max(worst, rss)
            print("%-42s wall %7.1f s  cpu %7.1f s  peak RSS %6.1f MiB" % (name, wall, cpu, rss))
    print("peak RSS %.1f MiB (target: under %.0f MiB)" % (worst, LIMIT_MIB))
    return 0 if worst < LIMIT_MIB else 1


if __name__ == "__main__":
    sys.exit(main())
