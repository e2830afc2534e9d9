#!/usr/bin/env python3
"""Fault campaign: headless device commands against the virtual unit with faults.

  bench/link/fault_campaign.py --build BUILD_DIR [--runs 200] [--seed N] [--bound 240]

Each run starts a fresh virtual unit (unpaced) with a random fault or pair of faults
from its flags, at a random block where the fault takes one, and runs one command
against it: mostly `vorantix-cli program` of one of a few sessions (the unit's firmware
is sometimes older, so the run also updates it), sometimes `vorantix-cli lock ...` or
`vorantix-cli update-firmware`. After each run:

- a run that ends with "Success!" (exit 0) must leave in the unit exactly the image
  `vorantix-cli image` makes of the session, and the session's lock settings;
  a lock command that exits 0 must leave the lock it asked for; a program or update
  run that succeeds must leave the unit on the shipped firmware, installed byte for
  byte like an unfaulted update installs it where the unit's was older;
- no run may hang: each is bounded (--bound seconds) and killed past it;
- a failure must exit non-zero and say what the failing step calls for: one of the
  messages the fault can cause (a checksum mismatch of the filter upload has no
  message box of its own; the tool still has to say something).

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

# Messages, as vorantix-cli prints them ("title: text" with line breaks), keyed by what
# went wrong. A run's stderr must hold one of the messages its faults allow.
NOT_FOUND = "Communications Error!: Error Programming Vorantix.  Please make sure the Vorantix is turned ON"
FW_NO_RESPONSE = "Communications Error!: No response from Vorantix writing firmware."
FW_TRANSFER = "Firmware Download Error!: Error transferring firmware file."
FW_CHECKSUM = "Firmware Download Error!: Firmware checksum error."
LOCK_FAILED = ("Communications Error!: Error Programming Vorantix.  Please make sure the Vorantix is turned ON, "
               "the COM Port is set correctly, and the serial cable is not damaged.\n")
ABORTED = "Aborted Download: Programming Aborted!"
UPLOAD_COMM = "Communications Error: Communications Error."
FILTER_CHECKSUM = "vorantix-cli: the Vorantix IV's filter checksum"
SUCCESS = "Success!: Vorantix IV Updated."
LOCK_ERROR = "Communications Error!: Error finding the Vorantix."
LOCK_OK = ("Panel Unlock Successful: ", "Panel Lock Successful: ")
UPDATE_FAILED = ("Communications Error!", "Firmware Download Error!", "Firmware File Error!",
                 "vorantix-cli: ")

# Any failure of a run that reaches the unit with a garbled, slow or silent line: the
# step that meets the fault first decides the message.
EXCHANGE_FAILURES = {NOT_FOUND, FW_NO_RESPONSE, FW_TRANSFER, FW_CHECKSUM, LOCK_FAILED, ABORTED, UPLOAD_COMM,
                     FILTER_CHECKSUM}
TRANSFER_FAILURES = {FW_TRANSFER, ABORTED}


def fault_choices(rng, firmware_update, firmware_only=False):
    """One fault: (unit flags, messages a failure may show, description). A firmware-only
    command sends nothing but the firmware, so its faults land on the firmware's blocks."""
    firmware_blocks = firmware_only or (firmware_update and rng.random() < 0.3)
    k = rng.randint(1, FIRMWARE_BLOCKS if firmware_blocks else FILTER_BLOCKS)
    kind = rng.choice(["nak", "nak-many", "drop-ack", "hangup", "corrupt-checksum", "garbage", "slow", "silent",
                       "msw"])
    if kind == "nak":
        count = rng.randint(1, 9)
        return ["--nak-block", f"{k}:{count}"], set(), f"nak block {k} x{count}"
    if kind == "nak-many":
        count = rng.randint(10, 20)
        return ["--nak-block", f"{k}:{count}"], TRANSFER_FAILURES, f"nak block {k} x{count}"
    if kind == "drop-ack":
        return ["--drop-ack", str(k)], TRANSFER_FAILURES, f"drop ack of block {k}"
    if kind == "hangup":
        return ["--hangup-after-block", str(k)], TRANSFER_FAILURES, f"hang up after block {k}"
    if kind == "corrupt-checksum":
        return ["--corrupt-filter-checksum"], {FILTER_CHECKSUM}, "filter checksum + 1"
    if kind == "garbage":
        n = rng.randint(1, 40)
        return ["--garbage-before-reply", "--garbage-length", str(n)], EXCHANGE_FAILURES, f"{n} noise bytes"
    if kind == "slow":
        ms = rng.choice([100, 500, 1500, 2500, 4000, 8000])
        return ["--slow-replies", str(ms)], EXCHANGE_FAILURES, f"replies {ms} ms late"
    if kind == "silent":
        return ["--silent"], {NOT_FOUND, LOCK_ERROR}, "silent"
    return ["--checksum-form", "msw"], {FW_CHECKSUM}, "MSW/LSW checksum report"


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
        self.firmware = self.reference_firmware()
        self.results = {"recovered": 0, "failed cleanly": 0, "broken": 0}
        self.broken = []
        self.durations = []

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

    def reference_firmware(self):
        """What an unfaulted update leaves in a unit with older firmware: the installed
        image and the version it then reports. A successful run must leave the same."""
        run_dir = self.work / "reference"
        run_dir.mkdir()
        unit, link = self.start_unit(run_dir, ["--firmware-version", "0001.0001"])
        r = self.cli(["update-firmware", "--port", str(link)], timeout=self.bound, cwd=run_dir)
        self.stop_unit(unit)
        state = run_dir / "state"
        if r.returncode != 0 or not (state / "firmware.bin").exists():
            sys.exit("the unfaulted firmware update failed: " + r.stderr)
        version = json.loads((state / "unit.json").read_text()).get("firmwareVersion")
        return (state / "firmware.bin").read_bytes(), version

    def firmware_fault(self, old_firmware, unit_json, installed):
        """Why the unit's firmware is not what a successful run leaves, or empty."""
        image, version = self.firmware
        if unit_json.get("firmwareVersion") != version:
            return f"the unit runs firmware {unit_json.get('firmwareVersion')}, not {version}"
        if old_firmware and installed != image:
            return "the installed firmware image is not the shipped one"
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
        faults, allowed, described = [], set(), []
        for _ in range(1 if rng.random() < 0.6 else 2):
            flags, messages, text = fault_choices(rng, old_firmware, command == "update-firmware")
            if any(f in faults for f in flags if f.startswith("--")):
                continue
            faults += flags
            allowed |= messages
            described.append(text)
        if "--checksum-form" in faults and not old_firmware:
            allowed.discard(FW_CHECKSUM)
        unit_flags = list(faults)
        if old_firmware:
            unit_flags += ["--firmware-version", rng.choice(["0001.0001", "01.02"])]
        # The unit holds an earlier image, so a run that sends nothing cannot look right.
        (run_dir / "state").mkdir()
        session, image, lock = rng.choice(self.sessions)
        other = next(s for s in self.sessions if s[0] != session)
        (run_dir / "state" / "filter.bin").write_bytes(other[1])

        unit, link = self.start_unit(run_dir, unit_flags)
        if command == "program":
            args = ["program", str(session), "--port", str(link), "--yes"]
        elif command == "lock":
            args = ["lock", rng.choice(["unlock", "mode", "all"]), "--port", str(link)]
        else:
            args = ["update-firmware", "--port", str(link)]
        t0 = time.monotonic()
        try:
            r = self.cli(args, timeout=self.bound, cwd=run_dir)
            rc, err = r.returncode, r.stderr
        except subprocess.TimeoutExpired as e:
            rc, err = None, (e.stderr or b"").decode(errors="replace") if isinstance(e.stderr, bytes) else (e.stderr or "")
        elapsed = time.monotonic() - t0
        self.durations.append(elapsed)
        self.stop_unit(unit)
        state = run_dir / "state"
        unit_json = json.loads((state / "unit.json").read_text()) if (state / "unit.json").exists() else {}
        stored = (state / "filter.bin").read_bytes() if (state / "filter.bin").exists() else b""
        installed = (state / "firmware.bin").read_bytes() if (state / "firmware.bin").exists() else b""

        verdict, why = self.judge(command, args, rc, err, allowed, unit_json, stored, image, lock)
        if verdict == "recovered" and command != "lock":
            fault = self.firmware_fault(old_firmware, unit_json, installed)
            if fault:
                verdict, why = "broken", "success, but " + fault
        if verdict == "failed cleanly":
            why = next((m.split(":")[0] for m in sorted(EXCHANGE_FAILURES | {LOCK_ERROR} | set(UPDATE_FAILED))
                        if m in (err or "")), "")
        self.results[verdict] += 1
        label = f"{index:3d} {command:15s} {', '.join(described) or 'no fault'}"
        if old_firmware:
            label += ", older firmware"
        print(f"{label:70s} {elapsed:6.1f} s  {verdict}{': ' + why if why else ''}", flush=True)
        if verdict == "broken":
            self.broken.append((label, why, run_dir))
            (run_dir / "cli.stderr").write_text(err or "")
        elif not self.keep:
            shutil.rmtree(run_dir, ignore_errors=True)

    def judge(self, command, args, rc, err, allowed, unit_json, stored, image, lock):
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
            allowed = allowed | {LOCK_ERROR}
        else:
            if rc == 0:
                return "recovered", ""
            allowed = allowed | set(UPDATE_FAILED)
        shown = [m for m in (EXCHANGE_FAILURES | {LOCK_ERROR} | set(UPDATE_FAILED)) if m in err]
        if not shown:
            return "broken", f"silent failure (exit {rc})"
        if not any(m in allowed for m in shown):
            return "broken", "message not one the faults call for: " + shown[0]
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
