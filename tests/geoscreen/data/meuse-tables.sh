#!/usr/bin/env bash
# Writes the meuse survey (R's sp package) three ways, as the reader's tests
# take it: R's write.csv, R's write.csv2, and a Windows spreadsheet's CSV
# export (Windows-1252, semicolons, decimal commas, "#.##0" thousands
# separators, a units row, CR LF), the last made from the first so that
# every number keeps its digits. Needs r-base-core and r-cran-sp.
set -euo pipefail
cd "$(dirname "$0")"
Rscript -e 'library(sp); data(meuse); write.csv(meuse, "meuse.csv"); write.csv2(meuse, "meuse-csv2.csv")'
python3 - <<'PY'
import csv, re
units = {"x": "m", "y": "m", "cadmium": "\u00b5g/g", "copper": "mg/kg", "lead": "mg/kg", "zinc": "mg/kg",
         "elev": "m", "dist": "(fraction)", "om": "%", "dist.m": "m"}
def spreadsheet(field):
    if not re.fullmatch(r"-?\d+(\.\d+)?", field):
        return field
    whole, _, fraction = field.partition(".")
    sign = "-" if whole.startswith("-") else ""
    digits = whole.lstrip("-")
    groups = []
    while len(digits) > 3:
        groups.insert(0, digits[-3:])
        digits = digits[:-3]
    groups.insert(0, digits)
    return sign + ".".join(groups) + ("," + fraction if fraction else "")
with open("meuse.csv", newline="") as f:
    rows = list(csv.reader(f))
header = rows[0]
lines = [";".join(header), ";".join(units.get(name, "") for name in header)]
lines += [";".join(spreadsheet(field) for field in row) for row in rows[1:]]
with open("meuse-spreadsheet.csv", "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))
PY
