#!/usr/bin/python3
"""The benchmark table made wider: the generator's ROWS x 20 table with its
element columns repeated to COLUMNS (E21 is E01 again, and so on), for the
archive-sized run.

usage: wide_survey.py GEN_SCREEN_TABLE.PY ROWS COLUMNS OUT.csv
"""
import subprocess
import sys

generator, rows, columns, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
narrow = out + ".narrow"
subprocess.run([sys.executable, generator, str(rows), "20", narrow], check=True, stdout=subprocess.DEVNULL)
with open(narrow, "rb") as source, open(out, "wb") as wide:
    header = source.readline().rstrip(b"\n").split(b",")
    ident, elements = header[0], header[1:]
    names = [ident] + [b"E%02d" % (k + 1) for k in range(columns)]
    wide.write(b",".join(names) + b"\n")
    for line in source:
        fields = line.rstrip(b"\n").split(b",")
        values = fields[1:]
        wide.write(b",".join([fields[0]] + [values[k % len(values)] for k in range(columns)]) + b"\n")
import os
os.remove(narrow)
