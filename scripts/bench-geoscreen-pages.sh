#!/usr/bin/env bash
# The screening command with its pages, against the same job in base R.
#
# 1. The survey table of 100,000 rows and 20 element columns from the
#    shared generator, screened whole with three pages per column in one
#    PDF, by geoscreen and by the R peer with its pages (R's pdf() device),
#    the two alternating, ROUNDS runs each, every run into an empty folder;
#    the medians and their ratio (goal: geoscreen at least 5x faster).
# 2. The PNG pages (150 dots per inch) of the same table by hyperfine (RUNS
#    runs): the run with PNG pages less the run without pages, per page
#    (goal: each page under 100 ms).
# Not a test: the goals are reported; it fails only when a program fails.
#
# Usage: scripts/bench-geoscreen-pages.sh BUILD_DIR   (ROUNDS, RUNS and PEERS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
. "$root/scripts/lib-bench.sh"
bench_start bench-geoscreen-pages Rscript hyperfine python3 pdfinfo

python3 "$peers/gen_screen_table.py" 100000 20 survey.csv >/dev/null

# 1: the two programs with their pages, as the peers' README calls them, alternating.
BENCH_LIB="$root/bench/geoscreen" python3 - "$geoscreen" "$peers/screen.R" "$rounds" <<'PY'
import os, shutil, statistics, subprocess, sys, time

geoscreen, screen_r, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
table = "survey.csv"

sys.path.insert(0, os.environ["BENCH_LIB"])
import timed_run

def run(argv, folder):
    return timed_run.run(argv, folder, "bench-geoscreen-pages")

def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))

programs = {
    "geoscreen": ([geoscreen, table, "-i", "id", "-o", "out-geoscreen", "--plots", "pdf", "-q"], "out-geoscreen"),
    "R": (["Rscript", screen_r, table, "id", "out-r", "pages"], "out-r"),
}
times = {name: [] for name in programs}
for _ in range(rounds):
    for name, (argv, folder) in programs.items():
        times[name].append(run(argv, folder))

print(f"bench-geoscreen-pages: 100000 rows x 20 element columns with PDF pages,"
      f" {rounds} alternating rounds each")
for name, (_, folder) in programs.items():
    t = times[name]
    pdf = os.path.join(folder, "plots.pdf")
    print(f"  {name:9s} median {statistics.median(t):7.3f} s  (min {min(t):.3f}, max {max(t):.3f})"
          f"  {pages(pdf)} pages, {os.path.getsize(pdf) / 1e6:.2f} MB")
g, r = statistics.median(times["geoscreen"]), statistics.median(times["R"])
print(f"  ratio     geoscreen is {r / g:.1f}x faster than R (goal: at least 5x: {'met' if r / g >= 5 else 'NOT met'})")
PY

# 2: PNG pages against no pages.
hyperfine -N --style none --warmup 1 --runs "$runs" --export-json png.json \
  --prepare "rm -rf out-png" --prepare "rm -rf out-none" \
  -n png "$geoscreen survey.csv -i id -o out-png --plots png -q" \
  -n none "$geoscreen survey.csv -i id -o out-none --plots none -q" >/dev/null 2>hyperfine.err ||
  { cat hyperfine.err >&2; exit 1; }
pngs=$(find out-png -name '*.png' | wc -l)
largest=$(find out-png -name '*.png' -printf '%s\n' | sort -n | tail -1)
python3 - png.json "$pngs" "$largest" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
pages, largest = int(sys.argv[2]), int(sys.argv[3])
png, none = results["png"]["median"], results["none"]["median"]
per_page = (png - none) / pages
print(f"bench-geoscreen-pages: {pages} PNG pages at 150 dpi, {len(results['png']['times'])} runs each")
print(f"  with PNG pages median {png:.3f} s, without pages {none:.3f} s, largest page {largest / 1e3:.0f} KB")
print(f"  per page {per_page * 1000:.1f} ms (goal: under 100 ms: {'met' if per_page < 0.1 else 'NOT met'})")
PY
