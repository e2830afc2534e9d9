#!/usr/bin/env python3
"""Fault campaign: headless device commands against the virtual unit with faults.

  bench/link/fault_campaign.py --build BUILD_DIR [--runs 200] [--seed N] [--bound 240]

Each run starts a fresh virtual unit (unpaced) with a random fault or pair of faults
from its flags, at a random block where the fault takes one, and runs one command
against it: mostly `vorantix-cli program` of one of a few sessions (the unit's firmware
is sometimes older, so the run also updates it), sometimes `vorantix-cli lock ...` or
`vorantix-cli update-firmware`. The firmware a run brings is one of several files: the
shipped one, images whose checksum report has a one-digit high word or a one-digit
low word (the "MSW:"/"LSW:" form writes them left-aligned), and an image the unit
refuses. A `program` run gets its firmware from the program's own folder (a copy of
the tool in a small prefix of the run's own), `update-firmware` from its argument.

Every fault names the messages it may cause for each command, and every ending is
judged by those rules:

- a success (exit 0) must leave in the unit exactly the image `vorantix-cli image`
  makes of the session and the session's lock settings (program), the lock asked for
  (lock), and the run's firmware installed byte for byte with its version wherever the
  unit's was older (program, update-firmware); otherwise the unit keeps its own;
- no run may hang: each is bounded (--bound seconds) and killed past it;
- a failure must exit non-zero and show at least one message, and every message it
  shows must be one its faults (or the refused firmware image) may cause; a fault that
  is recovered from (a few NAKs, a checksum report with one-digit words) may cause none.

Prints one line per run and the breakdown: recovered (the command succeeded despite the
fault), failed cleanly, broken (with the reason). Exit status 1 when anything broke.
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FILTER_BLOCKS = 1792
FIRMWARE_BLOCKS = 128  # the shipped firmware image: 16384 bytes

# Messages, as vorantix-cli prints them ("title: text" with line breaks).
NOT_FOUND = "Communications Error!: Error Programming Vorantix.  Please make sure the Vorantix is turned ON"
FW_NO_RESPONSE = "Communications Error!: No response from Vorantix writing firmware."
FW_TRANSFER = "Firmware Download Error!: Error transferring firmware file."
FW_CHECKSUM = "Firmware Download Error!: Firmware checksum error."
FW_FILE = "Firmware File Error!: Error reading firmware file."
LOCK_FAILED = ("Communications Error!: Error Programming Vorantix.  Please make sure the Vorantix is turned ON, "
               "the COM Port is set correctly, and the serial cable is not damaged.\n")
ABORTED = "Aborted Download: Programming Aborted!"
UPLOAD_COMM = "Communications Error: Communications Error."
FILTER_CHECKSUM = "vorantix-cli: the Vorantix IV's filter checksum"
LOCK_ERROR = "Communications Error!: Error finding the Vorantix."
UPDATE_NOT_FOUND = "vorantix-cli: no Vorantix IV answered"
SUCCESS = "Success!: Vorantix IV Updated."
LOCK_OK = ("Panel Unlock Successful: ", "Panel Lock Successful: ")
UPDATED = "firmware updated from "
NOTHING_SENT = "firmware is current; nothing sent: "
# Every message a run can end with: what a failure shows is looked for among these.
ALL_MESSAGES = {NOT_FOUND, FW_NO_RESPONSE, FW_TRANSFER, FW_CHECKSUM, FW_FILE, LOCK_FAILED, ABORTED, UPLOAD_COMM,
                FILTER_CHECKSUM, LOCK_ERROR, UPDATE_NOT_FOUND}

COMMANDS = ("program", "lock", "update-firmware")


def per_command(program=(), lock=(), update=()):
    """The messages a fault may cause, by command."""
    return {"program": set(program), "lock": set(lock), "update-firmware": set(update)}


# A line that garbles, delays or drops replies fails whichever exchange meets it first;
# the checksum reports arrive whole or not at all, so no checksum mismatch comes of it.
PROGRAM_EXCHANGES = {NOT_FOUND, FW_NO_RESPONSE, FW_TRANSFER, LOCK_FAILED, ABORTED, UPLOAD_COMM, FILTER_CHECKSUM}
UPDATE_EXCHANGES = {UPDATE_NOT_FOUND, FW_NO_RESPONSE, FW_TRANSFER}
TRANSFER_FAILURES = per_command(program={FW_TRANSFER, ABORTED}, update={FW_TRANSFER})


def fault_choices(rng, firmware_update, firmware_only=False):
    """One fault: (unit flags, the messages it may cause by command, description). A
    firmware-only command sends nothing but the firmware, so its faults land on the
    firmware's blocks."""
    firmware_blocks = firmware_only or (firmware_update and rng.random() < 0.3)
    k = rng.randint(1, FIRMWARE_BLOCKS if firmware_blocks else FILTER_BLOCKS)
    kind = rng.choice(["nak", "nak-many", "drop-ack", "hangup", "corrupt-checksum", "garbage", "slow", "silent",
                       "msw", "keep-old-firmware"])
    if kind == "nak":
        count = rng.randint(1, 9)
        return ["--nak-block", f"{k}:{count}"], per_command(), f"nak block {k} x{count}"
    if kind == "nak-many":
        count = rng.randint(10, 20)
        return ["--nak-block", f"{k}:{count}"], TRANSFER_FAILURES, f"nak block {k} x{count}"
    if kind == "drop-ack":
        return ["--drop-ack", str(k)], TRANSFER_FAILURES, f"drop ack of block {k}"
    if kind == "hangup":
        return ["--hangup-after-block", str(k)], TRANSFER_FAILURES, f"hang up after block {k}"
    if kind == "corrupt-checksum":
        return ["--corrupt-filter-checksum"], per_command(program={FILTER_CHECKSUM}), "filter checksum + 1"
    if kind == "garbage":
        n = rng.randint(1, 40)
        return (["--garbage-before-reply", "--garbage-length", str(n)],
                per_command(PROGRAM_EXCHANGES, {LOCK_ERROR}, UPDATE_EXCHANGES), f"{n} noise bytes")
    if kind == "slow":
        ms = rng.choice([100, 500, 1500, 2500, 4000, 8000])
        return (["--slow-replies", str(ms)], per_command(PROGRAM_EXCHANGES, {LOCK_ERROR}, UPDATE_EXCHANGES),
                f"replies {ms} ms late")
    if kind == "silent":
        return ["--silent"], per_command({NOT_FOUND}, {LOCK_ERROR}, {UPDATE_NOT_FOUND}), "silent"
    if kind == "msw":
        # The one-digit words of this form are read right: nothing may fail of it.
        return ["--checksum-form", "msw"], per_command(), "MSW/LSW checksum report"
    # Confirms the image with its checksum but runs the old firmware: only the version
    # asked after the update shows it.
    return ["--keep-old-firmware"], per_command(program={FW_CHECKSUM}, update={FW_CHECKSUM}), "keeps old firmware"


class Campaign:
    def __init__(self, args):
        self.build = pathlib.Path(args.build).resolve()
        self.cli_path = self.build / "bin" / "vorantix-cli"
        self.unit_path = self.build / "bin" / "vorantix-unit"
        self.bound = args.bound
        self.rng = random.Random(args.seed)
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="vx-faults-"))
        self.keep = args.keep
        self.sessions = self.make_sessions()
        self.firmwares = self.make_firmwares()
        self.results = {"recovered": 0, "failed cleanly": 0, "broken": 0}
        self.broken = []
        self.durations = []
        self.by_firmware = {}

    def make_firmwares(self):
        """The firmware files runs bring: (name, prefix whose bin/ holds the tool and the
        file, file, refused by the unit). The shipped file's checksum has a two-digit high
        word; the others make one-digit words, and one image fails the unit's own check."""
        generator = self.build.parent / "scripts" / "make_firmware.py"
        if not generator.exists():
            generator = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "make_firmware.py"
        variants = [("shipped", None, False), ("one-digit high word", ["--size", "2048", "--sum", "0x0003ABCD"], False),
                    ("one-digit low word", ["--size", "16384", "--sum", "0x001E0005"], False),
                    ("refused image", ["--size", "2048", "--bad-crc"], True)]
        result = []
        for name, args, refused in variants:
            prefix = self.work / ("fw-" + name.replace(" ", "-"))
            (prefix / "bin").mkdir(parents=True)
            # The tool looks for vorantix.fwr in its own folder first: a copy of it sits
            # beside this variant; the library and the data come from the build.
            shutil.copy2(self.cli_path, prefix / "bin" / "vorantix-cli")
            (prefix / "lib").symlink_to(self.build / "lib")
            (prefix / "share").symlink_to(self.build / "share")
            fwr = prefix / "bin" / "vorantix.fwr"
            if args is None:
                shutil.copy2(self.build / "share" / "vorantix" / "vorantix.fwr", fwr)
            else:
                subprocess.run([sys.executable, str(generator), "--version", "0001.0003", "--out", str(fwr)] + args,
                               check=True, capture_output=True)
            result.append((name, prefix, fwr, refused))
        return result

    def cli(self, args, timeout=None, cwd=None):
        return subprocess.run([str(self.cli_path)] + args, capture_output=True, text=True, timeout=timeout,
                              cwd=cwd or self.work, stdin=subprocess.DEVNULL)

    def make_sessions(self):
        """A few sessions: the New settings, and variants with other filters and locks."""
        base = self.work / "new.vrx"
        r = self.cli(["new", str(base)])
        if r.returncode != 0:
            sys.exit("vorantix-cli new failed: " + r.stderr)
        lines = base.read_bytes().split(b"\r\n")[:-1]

        def variant(name, changes):
            out = list(lines)
            for line_no, value in changes.items():
                out[line_no - 1] = value
            raw = self.work / f"{name}-raw.vrx"
            raw.write_bytes(b"\r\n".join(out) + b"\r\n")
            path = self.work / f"{name}.vrx"
            if self.cli(["normalise", str(raw), str(path)]).returncode != 0:
                sys.exit(f"cannot normalise session {name}")
            return path

        record = lambda config, stage: 7 + 3757 * (2 * config + stage - 1)
        sessions = [
            base,
            variant("eq-locked", {3: b"150", 4: b"200", 5: b"2", 6: b"5", record(3, 1): b"1", record(4, 1): b"8",
                                  record(5, 1): b"9", record(6, 1): b"5"}),
            variant("mode-locked", {5: b"1", 6: b"2", record(3, 1): b"3", record(3, 2): b"4"}),
        ]
        result = []
        for s in sessions:
            image = s.with_suffix(".bin")
            r = self.cli(["image", str(s), str(image)])
            if r.returncode != 0:
                sys.exit(f"vorantix-cli image {s.name} failed: {r.stderr}")
            settings = s.read_bytes().split(b"\r\n")
            lock = {"lock": int(settings[4]), "modeSwitch": int(settings[5]),
                    "levels": (int(settings[2]), int(settings[3]))}
            result.append((s, image.read_bytes(), lock))
        return result

    def firmware_fault(self, command, old_firmware, firmware, unit_json, installed, version_before):
        """Why the unit's firmware is not what a successful run leaves, or empty."""
        name, prefix, fwr, refused = firmware
        data = fwr.read_bytes()
        if old_firmware:
            if unit_json.get("firmwareVersion") != data[:9].decode():
                return f"the unit runs firmware {unit_json.get('firmwareVersion')}, not {data[:9].decode()}"
            if installed != data[19:]:
                return f"the installed firmware image is not the {name} one"
        elif unit_json.get("firmwareVersion") != version_before:
            return f"the unit's current firmware changed to {unit_json.get('firmwareVersion')}"
        return ""

    def start_unit(self, run_dir, flags):
        link = run_dir / "tty"
        unit = subprocess.Popen([str(self.unit_path), "--link", str(link), "--state", str(run_dir / "state")] + flags,
                                stdout=subprocess.PIPE, stderr=open(run_dir / "unit.log", "w"), text=True)
        line = unit.stdout.readline().split()
        if len(line) != 2 or line[0] != "ready":
            unit.kill()
            raise RuntimeError("vorantix-unit did not start with " + " ".join(flags))
        return unit, link

    def stop_unit(self, unit):
        if unit.poll() is None:
            unit.send_signal(signal.SIGTERM)
            try:
                unit.wait(10)
            except subprocess.TimeoutExpired:
                unit.kill()
                unit.wait()

    def one_run(self, index):
        rng = self.rng
        run_dir = self.work / f"run{index:03d}"
        run_dir.mkdir()
        commands = ["program"] * 6 + ["lock"] * 2 + ["update-firmware"] * 2
        command = rng.choice(commands)
        old_firmware = command != "lock" and rng.random() < 0.5
        firmware = rng.choice(self.firmwares)
        faults, allowed, described = [], set(), []
        for _ in range(1 if rng.random() < 0.6 else 2):
            flags, messages, text = fault_choices(rng, old_firmware, command == "update-firmware")
            if any(f in faults for f in flags if f.startswith("--")):
                continue
            faults += flags
            allowed |= messages[command]
            described.append(text)
        if not old_firmware:
            # Nothing is sent to a unit whose firmware is current.
            allowed -= {FW_CHECKSUM, FW_TRANSFER}
        elif firmware[3]:
            allowed.add(FW_CHECKSUM)  # the unit refuses the image: it must not count as taken
        unit_flags = list(faults)
        if old_firmware:
            unit_flags += ["--firmware-version", rng.choice(["0001.0001", "01.02"])]
        # The unit holds an earlier image, so a run that sends nothing cannot look right.
        (run_dir / "state").mkdir()
        session, image, lock = rng.choice(self.sessions)
        other = next(s for s in self.sessions if s[0] != session)
        (run_dir / "state" / "filter.bin").write_bytes(other[1])

        unit, link = self.start_unit(run_dir, unit_flags)
        version_before = json.loads((run_dir / "state" / "unit.json").read_text()).get("firmwareVersion")
        tool = firmware[1] / "bin" / "vorantix-cli"
        if command == "program":
            args = ["program", str(session), "--port", str(link), "--yes"]
        elif command == "lock":
            args = ["lock", rng.choice(["unlock", "mode", "all"]), "--port", str(link)]
        else:
            args = ["update-firmware", str(firmware[2]), "--port", str(link)]
        t0 = time.monotonic()
        try:
            r = subprocess.run([str(tool)] + args, capture_output=True, text=True, timeout=self.bound, cwd=run_dir,
                               stdin=subprocess.DEVNULL)
            rc, err, out = r.returncode, r.stderr, r.stdout
        except subprocess.TimeoutExpired as e:
            rc, out = None, ""
            err = (e.stderr or b"").decode(errors="replace") if isinstance(e.stderr, bytes) else (e.stderr or "")
        elapsed = time.monotonic() - t0
        self.durations.append(elapsed)
        self.stop_unit(unit)
        state = run_dir / "state"
        unit_json = json.loads((state / "unit.json").read_text()) if (state / "unit.json").exists() else {}
        stored = (state / "filter.bin").read_bytes() if (state / "filter.bin").exists() else b""
        installed = (state / "firmware.bin").read_bytes() if (state / "firmware.bin").exists() else b""

        verdict, why = self.judge(command, args, rc, err, out, allowed, unit_json, stored, image, lock, old_firmware)
        if verdict == "recovered" and command != "lock":
            fault = self.firmware_fault(command, old_firmware, firmware, unit_json, installed, version_before)
            if fault:
                verdict, why = "broken", "success, but " + fault
        if verdict == "failed cleanly":
            why = ", ".join(sorted(m.split(":")[0] + ": " + m.split(":")[1].strip()[:28]
                                   for m in ALL_MESSAGES if m in (err or "")))
        self.results[verdict] += 1
        sent = firmware[0] if old_firmware else "none sent (unit current, or a lock command)"
        tally = self.by_firmware.setdefault(sent, {"recovered": 0, "failed cleanly": 0, "broken": 0})
        tally[verdict] += 1
        label = f"{index:3d} {command:15s} {', '.join(described) or 'no fault'}"
        if old_firmware:
            label += f", older firmware, {firmware[0]}"
        print(f"{label:90s} {elapsed:6.1f} s  {verdict}{': ' + why if why else ''}", flush=True)
        if verdict == "broken":
            self.broken.append((label, why, run_dir))
            (run_dir / "cli.stderr").write_text(err or "")
        elif not self.keep:
            shutil.rmtree(run_dir, ignore_errors=True)

    def judge(self, command, args, rc, err, out, allowed, unit_json, stored, image, lock, old_firmware):
        if rc is None:
            return "broken", f"hang: no end within {self.bound} s"
        err = err or ""
        if command == "program":
            success = SUCCESS in err
            if rc == 0 or success:
                if rc != 0:
                    return "broken", f"'Success!' with exit status {rc}"
                if not success:
                    return "broken", "exit 0 without 'Success!'"
                if stored != image:
                    return "broken", "'Success!' but the unit does not hold the session's image"
                if unit_json.get("lock") != lock["lock"]:
                    return "broken", "'Success!' but the unit does not hold the session's lock"
                return "recovered", ""
        elif command == "lock":
            wanted = {"unlock": 0, "mode": 1, "all": 2}[args[1]]
            said_ok = any(t in err for t in LOCK_OK)
            if rc == 0 or said_ok:
                if rc != 0 or not said_ok:
                    return "broken", f"lock: exit {rc} with{'out' if not said_ok else ''} its success message"
                if unit_json.get("lock") != wanted:
                    return "broken", f"lock {args[1]} reported done, unit holds lock {unit_json.get('lock')}"
                return "recovered", ""
        else:
            said = UPDATED if old_firmware else NOTHING_SENT
            if rc == 0 or UPDATED in (out or ""):
                if rc != 0 or said not in (out or ""):
                    return "broken", f"update-firmware: exit {rc}, said {(out or '').strip()[:40]!r}"
                return "recovered", ""
        shown = [m for m in ALL_MESSAGES if m in err]
        if not shown:
            return "broken", f"silent failure (exit {rc})"
        stray = [m for m in shown if m not in allowed]
        if stray:
            return "broken", "a message its faults do not call for: " + stray[0]
        return "failed cleanly", ""

    def run(self, runs):
        t0 = time.monotonic()
        try:
            for i in range(1, runs + 1):
                self.one_run(i)
        finally:
            total = time.monotonic() - t0
            print("---")
            n = sum(self.results.values())
            for k, v in self.results.items():
                print(f"{k}: {v} of {n}")
            for name, tally in self.by_firmware.items():
                print(f"  firmware {name}: " + ", ".join(f"{k} {v}" for k, v in tally.items()))
            if self.durations:
                print(f"run time: median {sorted(self.durations)[len(self.durations) // 2]:.1f} s, "
                      f"longest {max(self.durations):.1f} s, campaign {total / 60:.1f} min")
            for label, why, run_dir in self.broken:
                print(f"BROKEN {label.strip()}: {why} (kept in {run_dir})")
            if not self.broken and not self.keep:
                shutil.rmtree(self.work, ignore_errors=True)
        return 1 if self.broken else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(pathlib.Path(__file__).resolve().parents[2] / "build"))
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--bound", type=float, default=240.0, help="seconds after which a run counts as hung")
    parser.add_argument("--keep", action="store_true", help="keep every run's folder")
    args = parser.parse_args()
    return Campaign(args).run(args.runs)


if __name__ == "__main__":
    sys.exit(main())
