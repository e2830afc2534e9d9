#!/usr/bin/env python3
"""Tapscope's CPU share while it displays a live filter: prints figures, asserts nothing.

  bench/tapscope/cpu_share.py --build BUILD_DIR [--seconds 60] [--platform offscreen|xcb] [--pace]

The virtual unit runs the "2 CH Adaptive" configuration of the New settings (its image
made by vorantix-cli, mode switch 2), so every reading carries 1800 moving taps. Tapscope
runs at its real 500 ms tick; after a warm-up its user + system CPU time over the
measuring window is divided by the wall time: the share of one core (target < 3 %
unpaced, at most 1 % with --pace). With --pace the unit sends at real cable speed
(57600 baud), so a reply trickles in over a third of a second instead of arriving at
once; the program's wake-ups while bytes arrive are counted too (voluntary context
switches per second, from /proc). The unit's own share (its LMS filter) is printed
beside it, not counted.
Under xcb (e.g. inside xvfb-run) the window is really painted; offscreen it is rendered
into memory.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND  # utime, stime


def wakeups(pid):
    """Voluntary context switches of all the process's threads: one per wait it ends."""
    total = 0
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=pathlib.Path)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--warmup", type=float, default=5.0)
    parser.add_argument("--platform", default="offscreen")
    parser.add_argument("--pace", action="store_true", help="the unit sends at real cable speed")
    args = parser.parse_args()
    build = args.build.resolve()

    with tempfile.TemporaryDirectory() as scratch:
        work = pathlib.Path(scratch)
        state = work / "state"
        state.mkdir()
        ports = work / "cfg" / "vorantix" / "ports"
        ports.mkdir(parents=True)
        for n in range(2, 10):
            (ports / f"COM{n}").symlink_to(work / "absent" / f"tty{n}")
        subprocess.run([str(build / "bin" / "vorantix-cli"), "new", "Last Session.vrx"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([str(build / "bin" / "vorantix-cli"), "image", "Last Session.vrx", str(state / "filter.bin")],
                       cwd=work, check=True, stdout=subprocess.DEVNULL)
        unit_log = open(work / "unit.log", "w")
        unit = subprocess.Popen([str(build / "bin" / "vorantix-unit"), "--state", str(state), "--link",
                                 str(ports / "COM1"), "--mode-switch", "2", "--verbose"]
                                + (["--pace"] if args.pace else []),
                                stdout=subprocess.PIPE, stderr=unit_log, text=True)
        if not unit.stdout.readline().startswith("ready"):
            sys.exit("vorantix-unit did not start")
        env = dict(os.environ, XDG_CONFIG_HOME=str(work / "cfg"), QT_QPA_PLATFORM=args.platform)
        tapscope = subprocess.Popen([str(build / "bin" / "tapscope")], cwd=work, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(args.warmup)
            if tapscope.poll() is not None:
                sys.exit("tapscope ended: " + tapscope.stderr.read())
            t0 = time.monotonic()
            c0, u0, w0 = cpu_seconds(tapscope.pid), cpu_seconds(unit.pid), wakeups(tapscope.pid)
            r0 = (work / "unit.log").read_text().count("command ?VRX")
            time.sleep(args.seconds)
            wall = time.monotonic() - t0
            c1, u1, w1 = cpu_seconds(tapscope.pid), cpu_seconds(unit.pid), wakeups(tapscope.pid)
            r1 = (work / "unit.log").read_text().count("command ?VRX")
        finally:
            tapscope.terminate()
            tapscope.wait(10)
            unit.terminate()
            unit.wait(10)
        target = "at most 1 %" if args.pace else "< 3 %"
        print(f"platform {args.platform}, {'real cable speed' if args.pace else 'unpaced'}, {wall:.1f} s measured "
              f"after {args.warmup:.0f} s warm-up, {r1 - r0} readings of 1800 taps requested "
              f"({wall / max(r1 - r0, 1):.2f} s apart)")
        print(f"tapscope CPU {c1 - c0:.2f} s = {100 * (c1 - c0) / wall:.2f} % of a core (target {target}), "
              f"{(w1 - w0) / wall:.0f} wake-ups a second")
        print(f"virtual unit CPU {u1 - u0:.2f} s = {100 * (u1 - u0) / wall:.2f} % of a core (not counted)")


if __name__ == "__main__":
    main()
