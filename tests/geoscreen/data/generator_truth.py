#!/usr/bin/env python3
"""Which rows the peers' benchmark table generator made anomalous.

    generator_truth.py ROWS COLUMNS OUT.txt

Replays gen_screen_table.py's random draws, call for call, with its seed,
and writes one line per element column: its name and the 0-based rows whose
value got an anomalous contribution, separated by blanks. The screening
test compares geoscreen's anomalies with these, so the truth comes from the
generator's own draws, never from the program under test.
"""
import math
import random
import sys


def anomalous_rows(rng, rows):
    median = 10 ** rng.uniform(-0.5, 2.5)
    spread = rng.uniform(0.3, 0.9)
    anomaly_scale = median * rng.uniform(1, 6)
    chosen = []
    for i in range(rows):
        rng.gauss(0, spread)
        if rng.random() < 0.04:
            rng.expovariate(1 / anomaly_scale)
            chosen.append(i)
    for _ in range(rows):  # the missing-value draws that follow
        if rng.random() < 0.003:
            rng.choice(['NA', 'n.d.', ''])
    return chosen


def main():
    rows, cols, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(20261224)
    with open(out, 'w') as fh:
        for j in range(cols):
            fh.write('E%02d %s\n' % (j + 1, ' '.join(map(str, anomalous_rows(rng, rows)))))


main()
