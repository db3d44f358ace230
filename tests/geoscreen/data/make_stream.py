#!/usr/bin/env python3
"""Writes STREAM.DAT, a synthetic stream-sediment survey with the habits of
laboratory data: 480 samples, five numbers per row:
    sample number, Au (ppb), As (ppm), Sb (ppm), Hg (ppb).

Each element is lognormal around its background, a few per cent of the
samples carry an anomalous contribution, and the results are reported as a
laboratory does: rounded to its reporting step, and a result under the
detection limit written as half the limit. So values repeat, most of all at
the bottom, which is what the distribution's steps measure.

Blank-separated numbers, CR LF line ends, as the interactive analysis reads
them. The seed is fixed: running the script again gives the same bytes.

Usage: make_stream.py [OUTPUT]   (default: STREAM.DAT beside this script)
"""

import math
import os
import random
import sys

SAMPLES = 480

# element: (median background, log10 spread, anomalous fraction,
#           mean anomalous contribution, reporting step, detection limit)
ELEMENTS = {
    "Au": (2.0, 0.35, 0.04, 40.0, 1.0, 1.0),
    "As": (12.0, 0.20, 0.06, 30.0, 1.0, 2.0),
    "Sb": (0.6, 0.25, 0.05, 3.0, 0.1, 0.2),
    "Hg": (30.0, 0.15, 0.03, 80.0, 5.0, 10.0),
}


def reported(rng, median, spread, fraction, mean_anomaly, step, limit):
    value = median * 10.0 ** rng.gauss(0.0, spread)
    if rng.random() < fraction:
        value += rng.expovariate(1.0 / mean_anomaly)
    value = round(value / step) * step
    return limit / 2 if value < limit else value


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "STREAM.DAT")
    rng = random.Random(20260314)
    with open(output, "wb") as f:
        for sample in range(1, SAMPLES + 1):
            values = [reported(rng, *e) for e in ELEMENTS.values()]
            line = "%5d" % sample + "".join(" %8.2f" % v for v in values)
            f.write((line + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
