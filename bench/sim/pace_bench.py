#!/usr/bin/env python3
"""How closely the virtual unit keeps the line time: prints figures, asserts nothing.

  bench/sim/pace_bench.py --build BUILD_DIR [--runs N]

A "?VRX" request for a running 3600-tap adaptive configuration (3610 bytes of reply)
against the unit with and without --pace. Paced, the request and the reply take
(6 + 3610) bytes x 10 bits / 57600 baud = 628 ms on the line; unpaced, the reply
should come far faster than that.
"""
import argparse
import os
import pathlib
import select
import statistics
import subprocess
import sys
import tempfile
import termios
import time
import tty

REQUEST = b"?VRX\x01\x01"
REPLY_BYTES = 3610
LINE_TIME = (len(REQUEST) + REPLY_BYTES) * 10 / 57600


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B57600
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def timed_request(link):
    fd = open_raw(link)
    try:
        termios.tcflush(fd, termios.TCIOFLUSH)
        got = b""
        t0 = time.monotonic()
        os.write(fd, REQUEST)
        while len(got) < REPLY_BYTES:
            if not select.select([fd], [], [], 10)[0]:
                sys.exit(f"the unit sent {len(got)} of {REPLY_BYTES} bytes")
            got += os.read(fd, 8192)
        return time.monotonic() - t0
    finally:
        os.close(fd)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = args.build.resolve()
    cli = build / "bin" / "vorantix-cli"
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        state = work / "state"
        state.mkdir()
        # The New settings: configuration 0 is a 3600-tap one-channel adaptive filter.
        subprocess.run([str(cli), "new", str(work / "new.vrx")], check=True)
        subprocess.run([str(cli), "image", str(work / "new.vrx"), str(state / "filter.bin")], check=True,
                       stdout=subprocess.DEVNULL)
        print(f"?VRX reply of {REPLY_BYTES} bytes; line time {1000 * LINE_TIME:.0f} ms")
        for pace in (False, True):
            link = work / "tty"
            unit = subprocess.Popen([str(build / "bin" / "vorantix-unit"), "--state", str(state), "--link", str(link),
                                     "--mode-switch", "1"] + (["--pace"] if pace else []),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                if not unit.stdout.readline().startswith("ready "):
                    sys.exit("vorantix-unit did not start")
                times = [timed_request(link) for _ in range(args.runs)]
            finally:
                unit.terminate()
                unit.wait(10)
            label = "paced  " if pace else "unpaced"
            print(f"{label}: median {1000 * statistics.median(times):7.1f} ms, "
                  f"min {1000 * min(times):7.1f}, max {1000 * max(times):7.1f} "
                  f"({100 * statistics.median(times) / LINE_TIME:.0f} % of the line time)")


if __name__ == "__main__":
    main()
