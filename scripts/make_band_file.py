#!/usr/bin/env python3
"""Writes data/20Band: the twenty 256-tap band filters of the 20-band equaliser.

Plain Python 3, no third-party modules. Run from anywhere:
    python3 scripts/make_band_file.py            # writes data/20Band, prints a report
    python3 scripts/make_band_file.py --check    # only prints the report

Construction. The bands tile 0..fs/2: band 0 is a lowpass, band 19 a highpass, the
others bandpasses whose edges are the midpoints between neighbouring centres (the
centres are the 20-band dialog's labels). Every edge is a raised-cosine transition,
and each edge's lowpass is shared by the two bands that meet there, so the ideal
bands telescope: their sum is a unit impulse. All bands are centred on tap 127
(255 symmetric taps, tap 255 zero) and share one window whose value at the centre
is 1, so the windowed sum is still exactly an impulse at tap 127: with every band at
0 dB the equaliser is a flat 127-sample delay, up to the rounding of each tap to an
integer (value * 32767).

File layout: for each band a label line ending in ":" followed by its 256 taps as
integers, 16 per line, comma-separated.
"""

import math
import os
import sys

FS = 12000.0
TAPS = 256
CENTRE_TAP = 127           # symmetric over taps 0..254; tap 255 stays 0
SCALE = 32767
CENTRES = [67, 200, 333, 467, 600, 733, 867, 1000, 1100, 1300,
           1500, 1800, 2100, 2500, 2900, 3300, 3700, 4100, 4500, 4900]
LABELS = ["67", "200", "333", "467", "600", "733", "867", "1.0K", "1.1K", "1.3K",
          "1.5K", "1.8K", "2.1K", "2.5K", "2.9K", "3.3K", "3.7K", "4.1K", "4.5K", "4.9K"]
# Half-width of each raised-cosine edge as a share of the narrower adjacent band.
EDGE_SHARE = 0.45


def edges():
    """Crossover frequency and transition half-width of the 19 band edges."""
    cross = [(a + b) / 2.0 for a, b in zip(CENTRES, CENTRES[1:])]
    bounds = [0.0] + cross + [FS / 2.0]
    result = []
    for k, c in enumerate(cross):
        narrower = min(c - bounds[k], bounds[k + 2] - c)
        result.append((c, EDGE_SHARE * narrower))
    return result


def raised_cosine_lowpass(fc, b, n):
    """Impulse response at offset n of a zero-phase lowpass that is 1 below fc - b,
    0 above fc + b and a raised cosine between (closed form; the response is band-
    limited below fs/2, so sampling it is exact)."""
    x = 2.0 * fc / FS
    if n == 0:
        return x
    sinc = math.sin(math.pi * x * n) / (math.pi * x * n)
    r = 4.0 * b * n / FS
    if abs(abs(r) - 1.0) < 1e-12:
        shape = math.pi / 4.0
    else:
        shape = math.cos(math.pi * r / 2.0) / (1.0 - r * r)
    return x * sinc * shape


def window(n):
    """Blackman window over taps 0..254, 1 at the centre."""
    t = (n + CENTRE_TAP + 1) / (2.0 * (CENTRE_TAP + 1))  # 0..1 across 256 points
    return 0.42 - 0.5 * math.cos(2 * math.pi * t) + 0.08 * math.cos(4 * math.pi * t)


def band_filters():
    lows = []
    for c, b in edges():
        lows.append([raised_cosine_lowpass(c, b, n) for n in range(-CENTRE_TAP, CENTRE_TAP + 1)])
    impulse = [1.0 if n == 0 else 0.0 for n in range(-CENTRE_TAP, CENTRE_TAP + 1)]
    ideal = []
    for i in range(len(CENTRES)):
        upper = lows[i] if i < len(lows) else impulse
        lower = lows[i - 1] if i > 0 else [0.0] * len(impulse)
        ideal.append([u - l for u, l in zip(upper, lower)])
    bands = []
    for taps in ideal:
        windowed = [t * window(n) for t, n in zip(taps, range(-CENTRE_TAP, CENTRE_TAP + 1))]
        integers = [int(round(v * SCALE)) for v in windowed]  # round() is half-to-even
        bands.append(integers + [0] * (TAPS - len(integers)))
    return bands


def response_db(taps, f):
    w = 2 * math.pi * f / FS
    re = sum(t * math.cos(w * k) for k, t in enumerate(taps))
    im = sum(t * math.sin(w * k) for k, t in enumerate(taps))
    m = math.hypot(re, im)
    return 20 * math.log10(m) if m > 0 else -300.0


def report(bands):
    total = [sum(b[k] for b in bands) / SCALE for k in range(TAPS)]
    levels = [response_db(total, f) for f in range(100, 5001, 5)]
    print("sum of all bands at 0 dB, 100..5000 Hz: min %.4f dB, max %.4f dB" % (min(levels), max(levels)))
    for i, b in enumerate(bands):
        taps = [v / SCALE for v in b]
        own = response_db(taps, CENTRES[i])
        neighbours = [response_db(taps, CENTRES[j]) for j in (i - 2, i + 2) if 0 <= j < len(CENTRES)]
        print("band %2d %5s Hz: %6.2f dB at its centre, %7.2f dB two bands away"
              % (i, LABELS[i], own, max(neighbours)))


def write(bands, path):
    with open(path, "w", newline="\n") as f:
        for label, taps in zip(LABELS, bands):
            f.write("Band %s Hz:\n" % label)
            for row in range(0, TAPS, 16):
                f.write(",".join(str(v) for v in taps[row:row + 16]) + "\n")


def main():
    bands = band_filters()
    if "--check" not in sys.argv:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        path = os.path.join(root, "data", "20Band")
        write(bands, path)
        print("wrote", path)
    report(bands)


if __name__ == "__main__":
    main()
