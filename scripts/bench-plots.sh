#!/usr/bin/env bash
# Whole-process time of a scripted analysis with plots: 500 distinct values
# read, analysed and summarized on the console, then the three plot pages
# drawn to one PDF, and again to three PNG files (240 dots per inch).
# Median wall time of each by hyperfine. Goal: the run to PDF under 100 ms.
# Not a test: it fails only when a program fails.
#
# Usage: scripts/bench-plots.sh BUILD_DIR   (RUNS may be set)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
varnek=$build/analysis/varnek
runs=${RUNS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A background of 80 with a measurement error of 10 and one value in ten
# carrying an exponential anomaly of mean 20, so that the mixture estimates
# exist and all three pages are drawn: 500 distinct values, one per line.
python3 - "$work/BENCH.DAT" <<'PY'
import random, sys
rng = random.Random(1987)
values = set()
while len(values) < 500:
    v = rng.gauss(80.0, 10.0)
    if rng.random() < 0.1:
        v += rng.expovariate(1 / 20.0)
    values.add(round(v, 3))
with open(sys.argv[1], "w", newline="") as out:
    for v in sorted(values, key=lambda _: rng.random()):
        out.write(f"{v:.3f}\r\n")
PY
# One column, its name; no results files, no printout; plots, with the
# estimated page when it is offered.
printf '%s\r\n' BENCH.DAT 1 'Zn ppm' N N Y Y >"$work/answers"

cd "$work"
PRN=check.pdf "$varnek" <answers >transcript
pages=$(pdfinfo check.pdf | sed -n "s/^Pages: *//p")
for format in pdf png; do
  PRN=plots.$format "$varnek" <answers >/dev/null
done
hyperfine --style none --warmup 3 --runs "$runs" --export-json times.json \
  -n pdf "PRN=plots.pdf '$varnek' <answers >/dev/null" \
  -n png "PRN=plots.png '$varnek' <answers >/dev/null" >/dev/null
python3 - times.json "$pages" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"bench-plots: scripted varnek run, 500 distinct values, {sys.argv[2]} plot pages")
for r in results:
    print(f"  to {r['command']:3}  median {r['median'] * 1000:7.1f} ms"
          f"  (min {r['min'] * 1000:.1f}, max {r['max'] * 1000:.1f}, {len(r['times'])} runs)")
pdf = next(r for r in results if r["command"] == "pdf")
print(f"  goal: to PDF under 100 ms: {'met' if pdf['median'] < 0.1 else 'NOT met'}")
PY
