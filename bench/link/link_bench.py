#!/usr/bin/env python3
"""Device link benchmarks: prints figures, asserts nothing.

  bench/link/link_bench.py --build BUILD_DIR [--runs N] [--skip-paced]

1. A full programming run (vorantix-cli program) against the virtual unit with --pace
   at 57600 baud: wall time against the waits the programming sequence prescribes plus
   the line time of 1792 blocks of 132 bytes (10 bits per byte).
2. The CPU time vorantix-cli uses during that run, as a share of its wall time.
3. The filter image sent unpaced to the same virtual unit by our sender
   (vx_link_xmodem_bench) and by lrzsz's sx, side by side. Both start right after the
   unit's "Standing by..." and so both include its wait of about 1 s before the first NAK.
"""
import argparse
import os
import pathlib
import resource
import select
import statistics
import subprocess
import sys
import tempfile
import termios
import time
import tty

BAUD = 57600
BLOCKS = 1792
BLOCK_BYTES = 132
LINE_TIME = BLOCKS * BLOCK_BYTES * 10 / BAUD

# Waits the sequence prescribes when the firmware is current (tenths of a second):
# firmware: Wait 20 before "n", Wait 10 after; lock: the "?PLS" window (20, nothing
# expected), Pause 10; upload: the "?FDL" window (20), the stand-by window (50), the
# Wait 20 before the checksum report. Windows that end on a reply length are not waits.
PRESCRIBED_TENTHS = {"firmware decline": 20 + 10, "?PLS window": 20, "lock pause": 10,
                     "?FDL window": 20, "stand-by window": 50, "checksum settle": 20}


def start_unit(build, work, name, extra):
    state = work / f"state-{name}"
    link = work / f"tty-{name}"
    unit = subprocess.Popen([str(build / "bin" / "vorantix-unit"), "--state", str(state), "--link", str(link)] + extra,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = unit.stdout.readline().split()
    if len(line) != 2 or line[0] != "ready":
        sys.exit("vorantix-unit did not start")
    return unit, link


def stop(unit):
    unit.terminate()
    unit.wait(10)


def ports_folder(work, device):
    ports = work / "cfg" / "vorantix" / "ports"
    ports.mkdir(parents=True, exist_ok=True)
    for n in range(1, 10):
        p = ports / f"COM{n}"
        if p.is_symlink() or p.exists():
            p.unlink()
        p.symlink_to(device if n == 1 else work / "absent" / f"tty{n}")
    return work / "cfg"


def cli(build, args, env, cwd):
    return subprocess.run([str(build / "bin" / "vorantix-cli")] + args, env=env, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def paced_run(build, work):
    unit, link = start_unit(build, work, "paced", ["--pace"])
    env = dict(os.environ, XDG_CONFIG_HOME=str(ports_folder(work, link)))
    cli(build, ["new", "run.vrx"], env, work)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    r = cli(build, ["program", "run.vrx", "--yes"], env, work)
    wall = time.monotonic() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    stop(unit)
    if r.returncode != 0:
        sys.exit("programming run failed:\n" + r.stderr)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    t1 = time.monotonic()
    cli(build, ["image", "run.vrx", "image-only.bin"], env, work)
    image_time = time.monotonic() - t1
    waits = sum(PRESCRIBED_TENTHS.values()) / 10
    reference = waits + LINE_TIME
    print("1. paced programming run at 57600 baud")
    print(f"   wall time                 {wall:8.2f} s")
    print(f"   prescribed waits          {waits:8.2f} s  ({', '.join(f'{k} {v / 10:g}' for k, v in PRESCRIBED_TENTHS.items())})")
    print(f"   line time of the blocks   {LINE_TIME:8.2f} s  ({BLOCKS} x {BLOCK_BYTES} bytes)")
    print(f"   overhead                  {wall - reference:8.2f} s = {100 * (wall - reference) / reference:.2f} %")
    print(f"     of which image build    {image_time:8.2f} s  (vorantix-cli image, measured apart)")
    print("2. CPU time of vorantix-cli during the run")
    print(f"   {cpu:.2f} s = {100 * cpu / wall:.2f} % of the wall time")


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B57600
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def read_until(fd, phrase, timeout=10):
    got = b""
    end = time.monotonic() + timeout
    while phrase not in got:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit(f"no {phrase!r} from the unit (got {got!r})")
        got += os.read(fd, 4096)


def stand_by(fd):
    termios.tcflush(fd, termios.TCIOFLUSH)
    for command, phrase in ((b"?FDL", b"<y/n>"), (b"y", b"Are you sure"), (b"y", b"Standing by")):
        os.write(fd, command)
        read_until(fd, phrase)


def sx_transfer(link, image):
    fd = open_raw(link)
    try:
        stand_by(fd)
        t0 = time.monotonic()
        r = subprocess.run(["sx", "-X", image.name], stdin=fd, stdout=fd, stderr=subprocess.DEVNULL, cwd=image.parent)
        wall = time.monotonic() - t0
        if r.returncode != 0:
            sys.exit("sx failed")
        read_until(fd, b"CheckSum is:")  # the unit took it
        return wall
    finally:
        os.close(fd)


def our_transfer(build, link, image):
    r = subprocess.run([str(build / "bench" / "vx_link_xmodem_bench"), str(link), str(image)],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("vx_link_xmodem_bench failed: " + r.stderr)
    words = r.stdout.split()
    return float(words[1]), float(words[6])


def unpaced(build, work, runs):
    image = work / "image-only.bin"
    if not image.exists():
        env = dict(os.environ, XDG_CONFIG_HOME=str(work / "cfg"))
        cli(build, ["new", "run.vrx"], env, work)
        cli(build, ["image", "run.vrx", "image-only.bin"], env, work)
    unit, link = start_unit(build, work, "unpaced", [])
    ours, ours_blocks, theirs = [], [], []
    for _ in range(runs):
        total, blocks = our_transfer(build, link, image)
        ours.append(total)
        ours_blocks.append(blocks)
        time.sleep(1.5)  # the unit's checksum report
        theirs.append(sx_transfer(link, image))
    stop(unit)
    print(f"3. unpaced transfer of {image.stat().st_size} bytes to the virtual unit, median of {runs}")
    print(f"   ours (vx_link_xmodem_bench) {statistics.median(ours):6.3f} s from stand-by, "
          f"{statistics.median(ours_blocks):6.3f} s from the first block")
    print(f"   lrzsz sx -X                 {statistics.median(theirs):6.3f} s from stand-by")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--skip-paced", action="store_true")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        if not args.skip_paced:
            paced_run(build, work)
        unpaced(build, work, args.runs)


if __name__ == "__main__":
    main()
