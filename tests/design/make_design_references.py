#!/usr/bin/env python3
"""Writes DesignReferences.inc: tap values of the closed-form designs, computed here
independently of the C++ code, straight from the written algorithm (decimal
constants, single-precision storing, double intermediates).

    python3 tests/design/make_design_references.py

Each row: design, f1, f2, A (or comb depth), L (or comb code), F0 (comb), N, tap,
expected value as a C hexadecimal float literal (exact single-precision bits).
"""

import math
import os
import struct

PI = 3.1415927
TWO_PI = 6.2831854
FOUR_PI = 12.5663708
FS = 12000.0


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


SLOT_SCALE = f32(4.7619)


def windowed(centre, proto, A, L, N):
    taps = [0.0] * N
    M = (N - 1) // 2
    half = f32(L)
    if half > M:
        half = float(M)
    k = math.exp(math.log(10.0) * (-A / 20.0))
    for i in range(N):
        if i == M:
            h = f32(centre)
            taps[i] = f32(h + k * (1.0 - h))
            continue
        if i < M - half or i > M + half:
            taps[i] = 0.0
            continue
        h = f32(proto(i - M))
        x = (float(i) - float(M) + half) / (2.0 * half + 1.0)
        w = 0.42 - 0.5 * math.cos(TWO_PI * x) + 0.08 * math.cos(FOUR_PI * x)
        h = f32(h * w)
        taps[i] = f32(h - k * h)
    return taps


def design(kind, f1, f2, A, L, N):
    if kind == "Lowpass":
        return windowed(2.0 * f1 / FS, lambda n: math.sin(TWO_PI * f1 * n / FS) / (PI * n), A, L, N)
    if kind == "Highpass":
        return windowed(1.0 - 2.0 * f1 / FS, lambda n: -math.sin(TWO_PI * f1 * n / FS) / (PI * n), A, L, N)
    if kind == "Bandpass":
        return windowed(2.0 * (f2 - f1) / FS,
                        lambda n: (math.sin(TWO_PI * f2 * n / FS) - math.sin(TWO_PI * f1 * n / FS)) / (PI * n),
                        A, L, N)
    if kind == "Bandstop":
        return windowed(1.0 - 2.0 * (f2 - f1) / FS,
                        lambda n: (math.sin(TWO_PI * f1 * n / FS) - math.sin(TWO_PI * f2 * n / FS)) / (PI * n),
                        A, L, N)
    M = (N - 1) // 2
    half = float(min(L, M))
    scale = SLOT_SCALE / (2.0 * half)
    ratio = f1 / FS
    if kind == "Notch":
        return windowed(1.0 - scale, lambda n: -SLOT_SCALE * math.cos(TWO_PI * n * ratio) / (2.0 * half), A, L, N)
    return windowed(scale, lambda n: SLOT_SCALE * math.cos(TWO_PI * n * ratio) / (2.0 * half), A, L, N)


def comb(F0, B, D, code, N):
    l = -(D - 6.0) / 20.0
    if code == 4:
        g, F = 10.0 ** l - 1.0, 2.0 * F0
    elif code == 5:
        g, F = 1.0 - 10.0 ** l, 2.0 * F0
    else:
        g, F = 10.0 ** l - 1.0, F0
    lp = []
    for j in range(99):
        if j == 49:
            lp.append(f32(2.0 * B / FS))
        else:
            n = j - 49
            w = 0.42 - 0.5 * math.cos(TWO_PI * j / 98.0) + 0.08 * math.cos(FOUR_PI * j / 98.0)
            lp.append(f32(math.sin(TWO_PI * B * n / FS) / (PI * n) * w))
    hp = [f32(1.0 - v) if j == 49 else -v for j, v in enumerate(lp)]
    P = round(FS / F)  # Python rounds halves to even
    taps = [0.0] * N
    for i in range(N):
        if P <= i < P + 99:
            taps[i] = f32(0.5 * g * lp[i - P])
    for j in range(99):
        taps[j] = f32(0.5 * lp[j] + taps[j] + hp[j])
    return taps


WINDOWED_CASES = [
    ("Lowpass", 2500.0, 0.0, 60.0, 449.0, 1800),
    ("Highpass", 300.0, 0.0, 60.0, 449.0, 1800),
    ("Bandpass", 300.0, 2500.0, 60.0, 449.0, 1800),
    ("Bandstop", 2000.0, 2500.0, 60.0, 449.0, 1800),
    ("Notch", 400.0, 0.0, 60.0, 449.0, 1800),
    ("Slot", 1000.0, 0.0, 60.0, 449.0, 1800),
    ("Lowpass", 1234.0, 0.0, 90.0, 1299.0, 2600),
    ("Bandpass", 0.0, 5300.0, 37.0, 3.0, 1000),
    ("Notch", 5400.0, 0.0, 90.0, 125.0, 101),
]
COMB_CASES = [
    (60.0, 2500.0, 60.0, 3, 1800),
    (60.0, 2500.0, 60.0, 4, 1800),
    (60.0, 2500.0, 60.0, 5, 1800),
    (121.21212, 5400.0, 90.0, 3, 3600),   # period 99: kernel and delayed copy touch
    (150.0, 1000.0, 10.0, 3, 1000),       # period 80: they overlap
]


def pick(N, centre):
    taps = {0, 1, N // 7, N // 3, centre - 5, centre - 1, centre, centre + 1, centre + 17, N - 2, N - 1}
    return sorted(t for t in taps if 0 <= t < N)


def main():
    rows = []
    for kind, f1, f2, A, L, N in WINDOWED_CASES:
        taps = design(kind, f1, f2, A, L, N)
        M = (N - 1) // 2
        half = int(min(L, M))
        for t in sorted(set(pick(N, M) + [M - half, M - half + 1, M + half])):
            rows.append('{"%s", %r, %r, %r, %r, 0.0, %d, %d, %s}' % (kind, f1, f2, A, L, N, t, taps[t].hex()))
    for F0, B, D, code, N in COMB_CASES:
        taps = comb(F0, B, D, code, N)
        P = round(FS / (F0 if code == 3 else 2 * F0))
        for t in sorted(set(pick(N, 49) + [98, 99, P, P + 49, P + 98, P + 99] if P + 99 < N else pick(N, 49))):
            rows.append('{"Comb", 0.0, %r, %r, %d.0, %r, %d, %d, %s}' % (B, D, code, f32(F0), N, t, taps[t].hex()))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "DesignReferences.inc")
    with open(out, "w") as f:
        f.write("// Generated by make_design_references.py; do not edit.\n")
        for r in rows:
            f.write(r + ",\n")
    print("wrote", len(rows), "rows to", out)


if __name__ == "__main__":
    main()
