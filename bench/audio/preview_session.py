"""Helpers of the preview benchmarks: a settings file with chosen fields, made from
the New settings of `vorantix-cli new` by rewriting single items, and a child run
measured by its own resource usage."""

import os
import subprocess
import time

HEADER_ITEMS = 6          # signature, port, two input levels, panel lock, mode switch
RECORD_ITEMS = 3757       # items per stage record
FIELD = {                 # 0-based item of each field within a record
    "FilterType": 0, "StageMode": 3604, "AgcSetting": 3605, "LimiterSetting": 3606,
    "HpfSetting": 3607, "HissFilterSetting": 3608, "AdaptiveTaps": 3609, "StageTaps": 3610,
    "AdaptRate": 3611, "PredictionSpan": 3612, "ModeCode": 3613, "ProcessorOutput": 3614,
    "Frequency1": 3617, "Frequency2": 3618, "WindowHalfLength": 3620, "Attenuation": 3621,
}

# Configuration 3 ("A") in Stereo Linked: one 1800-tap 300-2500 Hz bandpass per channel.
STEREO_BANDPASS = {(3, s): {"StageMode": 2, "FilterType": 3, "StageTaps": 1800, "Frequency1": 300,
                            "Frequency2": 2500, "Attenuation": 60, "WindowHalfLength": 449}
                   for s in (1, 2)}
# Configuration 0 in Mono Single: one 1-channel adaptive stage of 3600 taps.
ADAPTIVE_3600 = {(0, 1): {"AdaptiveTaps": 3600}}


def make_session(cli, path, records):
    """Writes the New settings to `path` with `records` {(configuration, stage): {field: value}}."""
    subprocess.run([cli, "new", path], check=True, stdout=subprocess.DEVNULL)
    with open(path, "rb") as f:
        items = f.read().split(b"\r\n")
    for (configuration, stage), fields in records.items():
        base = HEADER_ITEMS + RECORD_ITEMS * (2 * configuration + stage - 1)
        for name, value in fields.items():
            items[base + FIELD[name]] = str(value).encode()
    with open(path, "wb") as f:
        f.write(b"\r\n".join(items))


def measured(command, core=None):
    """Runs `command` (pinned to `core` when given); returns (wall s, cpu s, peak RSS MiB)."""
    if core is not None:
        command = ["taskset", "-c", str(core)] + command
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s\n%s" % (" ".join(command), err))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def one_core():
    """The highest-numbered core this process may use."""
    return max(os.sched_getaffinity(0))
