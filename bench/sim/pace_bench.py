#!/usr/bin/env python3
"""How closely the virtual unit keeps the line time: prints figures, asserts nothing.

  bench/sim/pace_bench.py --build BUILD_DIR [--runs N]

A "?VRX" request for the running adaptive configuration of the New settings against the
unit with and without --pace. Paced, the request and the reply take (6 + reply) bytes x
10 bits / 57600 baud on the line; unpaced, the reply should come far faster than that.
The reply ends when the line has been quiet for 0.3 s; its last byte's time counts.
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
QUIET = 0.3


def line_time(reply_bytes):
    return (len(REQUEST) + reply_bytes) * 10 / 57600


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B57600
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def timed_request(link):
    """Seconds from the request to the reply's last byte, and the reply's length."""
    fd = open_raw(link)
    try:
        termios.tcflush(fd, termios.TCIOFLUSH)
        got = b""
        t0 = time.monotonic()
        last = t0
        os.write(fd, REQUEST)
        while select.select([fd], [], [], QUIET if got else 10)[0]:
            got += os.read(fd, 8192)
            last = time.monotonic()
        if not got:
            sys.exit("the unit did not answer")
        return last - t0, len(got)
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
        # The New settings: configuration 0 is a one-channel adaptive filter.
        subprocess.run([str(cli), "new", str(work / "new.vrx")], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run([str(cli), "image", str(work / "new.vrx"), str(state / "filter.bin")], check=True,
                       stdout=subprocess.DEVNULL)
        for pace in (False, True):
            link = work / "tty"
            unit = subprocess.Popen([str(build / "bin" / "vorantix-unit"), "--state", str(state), "--link", str(link),
                                     "--mode-switch", "1"] + (["--pace"] if pace else []),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                if not unit.stdout.readline().startswith("ready "):
                    sys.exit("vorantix-unit did not start")
                runs = [timed_request(link) for _ in range(args.runs)]
            finally:
                unit.terminate()
                unit.wait(10)
            times = [t for t, _ in runs]
            size = runs[0][1]
            label = "paced  " if pace else "unpaced"
            print(f"{label}: reply {size} bytes, line time {1000 * line_time(size):5.0f} ms; median "
                  f"{1000 * statistics.median(times):7.1f} ms, min {1000 * min(times):7.1f}, "
                  f"max {1000 * max(times):7.1f} ({100 * statistics.median(times) / line_time(size):.0f} % of the "
                  f"line time)", flush=True)


if __name__ == "__main__":
    main()
