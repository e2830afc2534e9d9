#!/usr/bin/env python3
"""Torn files: kill the saving process at random moments and look at what is left.

  bench/config/kill_saves.py --build BUILD_DIR [--kills 100] [--seed N]

Alternates `vorantix-cli normalise IN OUT` and `vorantix-cli image IN OUT` over an
existing OUT (the "old" file) whose new content is known from an unkilled run, and sends
SIGKILL at a random moment: half the kills anywhere between the start and the moment an
unkilled run (median of five) ends, half while the new file is written (found by
watching the process's open files for a new file in the target's folder). A process that
ended before the signal came is not a kill: the moment is drawn again, so every one of
the kills lands in a running process.
After each kill: OUT must be the old or the new file byte for byte; a normal run over
the same folder must then succeed, and afterwards the folder must hold nothing but what
was there before (a temporary file left by the kill is removed by that next save, so
none can pile up or be tripped over). Prints the counts (old / new / torn / leftovers) and exits 1 on any fault.
"""
import argparse
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def run(cli, args, cwd):
    return subprocess.run([str(cli)] + args, cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL)


def wait_for_new_file(pid, folder, limit):
    """Polls the process's open files until one is a new file in `folder` (a temporary file,
    named or not yet named); False when none appears within `limit` seconds."""
    fd_dir = pathlib.Path(f"/proc/{pid}/fd")
    prefix = str(folder) + "/"
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            for fd in os.listdir(fd_dir):
                try:
                    target = os.readlink(fd_dir / fd)
                except OSError:
                    continue
                if target.startswith(prefix) and (target.endswith("(deleted)") or "." in target[len(prefix):]
                                                  and not target.endswith((".vrx", ".bin"))):
                    return True
        except OSError:
            return False
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(pathlib.Path(__file__).resolve().parents[2] / "build"))
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    cli = pathlib.Path(args.build).resolve() / "bin" / "vorantix-cli"
    rng = random.Random(args.seed)
    work = pathlib.Path(tempfile.mkdtemp(prefix="vx-kill-"))
    src = work / "src"
    src.mkdir()

    # Two sessions that differ, so the old and the new output differ too.
    a, b = src / "a.vrx", src / "b.vrx"
    if run(cli, ["new", str(a)], src).returncode:
        sys.exit("vorantix-cli new failed")
    lines = a.read_bytes().split(b"\r\n")
    lines[4], lines[5] = b"2", b"6"           # panel lock, mode switch
    lines[6 + 3757 * 6] = b"1"                # configuration 3 stage 1: Lowpass
    b.write_bytes(b"\r\n".join(lines))

    verbs = {"normalise": {}, "image": {}}
    for verb in verbs:
        for name, session in (("old", a), ("new", b)):
            out = src / f"{verb}-{name}.out"
            times = []
            for _ in range(5):
                t0 = time.monotonic()
                r = run(cli, [verb, str(session), str(out)], src)
                times.append(time.monotonic() - t0)
                if r.returncode:
                    sys.exit(f"vorantix-cli {verb} failed: {r.stderr}")
            verbs[verb][name + "_time"] = sorted(times)[2]
            verbs[verb][name] = out.read_bytes()
        if verbs[verb]["old"] == verbs[verb]["new"]:
            sys.exit(f"{verb}: the two sessions give the same output")

    counts = {"old": 0, "new": 0, "torn": 0, "named leftovers": 0, "leftovers": 0, "later run failed": 0}
    faults = []
    target_dir = work / "target"
    for i in range(args.kills):
        verb = "normalise" if i % 2 == 0 else "image"
        v = verbs[verb]
        # Draw moments until the kill lands before the process ends by itself.
        for attempt in range(50):
            if target_dir.exists():
                shutil.rmtree(target_dir)
            target_dir.mkdir()
            out = target_dir / ("session.vrx" if verb == "normalise" else "Filter.bin")
            out.write_bytes(v["old"])
            before = sorted(p.name for p in target_dir.iterdir())
            t = v["new_time"]
            proc = subprocess.Popen([str(cli), verb, str(b), str(out)], cwd=target_dir, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            t0 = time.monotonic()
            if i % 4 < 2:
                # Anywhere in the run.
                time.sleep(rng.uniform(0, t))
            else:
                # While the new file is being written: from the moment the process holds a
                # new file in the target's folder, a little later.
                opened = wait_for_new_file(proc.pid, target_dir, t * 3)
                time.sleep(rng.uniform(0, t * 0.4) if opened else 0)
            delay = time.monotonic() - t0
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            if proc.returncode == -signal.SIGKILL:
                break
        data = out.read_bytes() if out.exists() else b"(missing)"
        if data == v["old"]:
            state = "old"
        elif data == v["new"]:
            state = "new"
        else:
            state = "torn"
            faults.append(f"kill {i} ({verb}, {delay * 1000:.0f} ms): {out.name} is neither old nor new "
                          f"({len(data)} bytes)")
        counts[state] += 1
        left = sorted(set(p.name for p in target_dir.iterdir()) - set(before))
        if left:
            counts["named leftovers"] += 1
        # A later run over the same folder must not trip over anything, and must clear
        # what the killed one left.
        r = run(cli, [verb, str(b), str(out)], target_dir)
        if r.returncode or out.read_bytes() != v["new"]:
            counts["later run failed"] += 1
            faults.append(f"kill {i} ({verb}): the run after it failed: {r.stderr.strip()}")
        after = sorted(p.name for p in target_dir.iterdir())
        if after != before:
            counts["leftovers"] += 1
            faults.append(f"kill {i} ({verb}, {delay * 1000:.0f} ms): left {sorted(set(after) - set(before))} "
                          "even after the next run")
        print(f"{i:3d} {verb:9s} killed at {delay * 1000:6.1f} ms: {state}", flush=True)

    print("---")
    print(f"kills: {args.kills}; target old: {counts['old']}, new: {counts['new']}, torn: {counts['torn']}; "
          f"kills leaving the named new file (removed by the next run): {counts['named leftovers']}; "
          f"files left after the next run: {counts['leftovers']}; later runs failing: {counts['later run failed']}")
    print(f"unkilled run times: normalise {verbs['normalise']['new_time'] * 1000:.0f} ms, "
          f"image {verbs['image']['new_time'] * 1000:.0f} ms")
    for f in faults:
        print("FAULT", f)
    if not faults:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"(files kept in {work})")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
