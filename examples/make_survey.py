#!/usr/bin/env python3
"""Writes SURVEY.DAT, a synthetic soil survey for trying out the programs,
and survey.csv, the same survey as a CSV table with a header line.

300 stations on a 50 m grid, six numbers per row:
    station id, easting (m), northing (m), Cu, Zn, Pb (ppm).

Every concentration is a background level plus a normal measurement error;
a fraction of the stations also carries an exponentially distributed
anomalous contribution, the model the analysis program fits. A few samples
were not analysed (0) and a few fell below the detection limit, recorded as
the negative of that limit, so the conversion program has rows to skip.

In SURVEY.DAT numbers are separated by blanks and every line ends with
CR LF, as the two interactive programs require. survey.csv holds the same
numbers, to the same two decimals, under the header
id,easting,northing,Cu,Zn,Pb, with commas and LF line ends, as
spreadsheets and geoscreen read tables today. The seed is fixed: running
the script again gives the same bytes.

Usage: make_survey.py [OUTPUT [CSV]]
       (default: SURVEY.DAT and survey.csv beside this script)
"""

import os
import random
import sys

STATIONS = 300
GRID_COLUMNS = 20
SPACING_M = 50
ORIGIN = (431000, 6212000)

# element: (background b, measurement error s, anomalous fraction p,
#           mean anomalous contribution a, detection limit)
ELEMENTS = {
    "Cu": (25.0, 4.0, 0.08, 60.0, 2.0),
    "Zn": (80.0, 10.0, 0.05, 150.0, 5.0),
    "Pb": (12.0, 2.5, 0.10, 20.0, 2.0),
}
NOT_ANALYSED = 3        # zeros per element
BELOW_DETECTION = 4     # forced below-limit results per element


def concentration(rng, background, error, fraction, mean_anomaly):
    value = background + rng.gauss(0.0, error)
    if rng.random() < fraction:
        value += rng.expovariate(1.0 / mean_anomaly)
    return value


def make_rows(rng):
    rows = []
    for i in range(STATIONS):
        easting = ORIGIN[0] + SPACING_M * (i % GRID_COLUMNS)
        northing = ORIGIN[1] + SPACING_M * (i // GRID_COLUMNS)
        values = [concentration(rng, b, s, p, a) for b, s, p, a, _ in ELEMENTS.values()]
        rows.append([1001 + i, easting, northing] + values)
    for column, (_, _, _, _, limit) in enumerate(ELEMENTS.values(), start=3):
        picked = rng.sample(range(STATIONS), NOT_ANALYSED + BELOW_DETECTION)
        for station in picked[:NOT_ANALYSED]:
            rows[station][column] = 0.0
        for station in picked[NOT_ANALYSED:]:
            rows[station][column] = -limit
        for row in rows:  # a measurement error can push a result under the limit too
            if 0.0 < row[column] < limit:
                row[column] = -limit
    return rows


def format_row(row):
    station, easting, northing, *values = row
    return "%6d %8d %8d" % (station, easting, northing) + "".join(
        " %9.2f" % v for v in values)


def csv_row(row):
    station, easting, northing, *values = row
    return "%d,%d,%d" % (station, easting, northing) + "".join(",%.2f" % v for v in values)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "SURVEY.DAT")
    csv_output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "survey.csv")
    rows = make_rows(random.Random(19870414))
    with open(output, "wb") as f:
        for row in rows:
            f.write((format_row(row) + "\r\n").encode("ascii"))
    with open(csv_output, "wb") as f:
        f.write(b"id,easting,northing," + ",".join(ELEMENTS).encode("ascii") + b"\n")
        for row in rows:
            f.write((csv_row(row) + "\n").encode("ascii"))


if __name__ == "__main__":
    main()
