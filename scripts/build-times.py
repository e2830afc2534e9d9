#!/usr/bin/env python3
"""Where a build's time went, from ninja's own log (build/.ninja_log).

Prints the slowest jobs, the time per kind of job (compile, link, precompiled
header, other) and per source folder, the sum of all jobs and the wall time of
the last build. Only the last run of each output counts, as ninja itself keeps it.

  scripts/build-times.py [BUILD_DIR] [--top N]
"""
import argparse
import collections
import os
import sys


def read_log(path):
    """Return {output: (start_ms, end_ms, command_hash)} of the newest build in the log."""
    jobs = {}
    with open(path, encoding="utf-8", errors="replace") as log:
        header = log.readline()
        if not header.startswith("# ninja log v"):
            sys.exit(f"{path}: not a ninja log")
        last_end = 0
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            start, end, output, command = int(fields[0]), int(fields[1]), fields[3], fields[4]
            # ninja appends a job when it ends and restarts its clock at every
            # run, so an end earlier than the one before begins a new build.
            if end < last_end:
                jobs = {}
            last_end = end
            jobs[output] = (start, end, command)
    return jobs


def kind_of(output):
    if output.endswith((".gch", ".pch")) or "cmake_pch" in output:
        return "precompiled header"
    if output.endswith(".o"):
        return "compile"
    if output.endswith((".so", ".a")) or "/bin/" in output or "/tests/" in output \
            or output.startswith(("bin/", "tests/", "lib/")):
        return "link"
    return "other"


def folder_of(output):
    if "_autogen" in output:
        return "(moc)"
    # CMakeFiles/<target>.dir/<source path>.o  ->  first folder of the source path
    parts = output.split("/")
    for i, part in enumerate(parts):
        if part.endswith(".dir") and i + 1 < len(parts):
            rest = parts[i + 1:]
            return rest[0] if len(rest) > 1 else parts[0]
    return parts[0] if len(parts) > 1 else "."


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--top", type=int, default=20)
    args = parser.parse_args()
    path = os.path.join(args.build_dir, ".ninja_log")
    if not os.path.exists(path):
        sys.exit(f"{path} not found: build first with the Ninja generator")
    jobs = read_log(path)
    if not jobs:
        sys.exit(f"{path}: no jobs logged")

    # One job can write several outputs (a link and its test list, moc's files): it
    # counts once, under its first output.
    durations = {}
    seen = set()
    for out, (start, end, command) in jobs.items():
        if (start, end, command) not in seen:
            seen.add((start, end, command))
            durations[out] = (end - start) / 1000.0
    wall = (max(e for _, e, _ in jobs.values()) - min(s for s, _, _ in jobs.values())) / 1000.0
    total = sum(durations.values())

    print(f"Slowest {args.top} jobs:")
    for out, secs in sorted(durations.items(), key=lambda kv: -kv[1])[:args.top]:
        print(f"  {secs:7.1f} s  {out}")

    by_kind = collections.Counter()
    count_kind = collections.Counter()
    by_folder = collections.Counter()
    for out, secs in durations.items():
        kind = kind_of(out)
        by_kind[kind] += secs
        count_kind[kind] += 1
        if kind in ("compile", "precompiled header"):
            by_folder[folder_of(out)] += secs

    print("\nBy kind of job:")
    for kind, secs in by_kind.most_common():
        print(f"  {secs:7.1f} s  {count_kind[kind]:4d} jobs  {kind}")
    print("\nCompiling by source folder:")
    for folder, secs in by_folder.most_common(12):
        print(f"  {secs:7.1f} s  {folder}")
    print(f"\nSum of all jobs: {total:.1f} s in {len(durations)} jobs"
          f" (compiling {by_kind['compile'] + by_kind['precompiled header']:.1f} s)")
    print(f"Wall time of the last build: {wall:.1f} s")


if __name__ == "__main__":
    main()
