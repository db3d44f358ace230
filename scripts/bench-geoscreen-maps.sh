#!/usr/bin/env bash
# What the maps and the GIS layer add to a screening, against the R peer.
#
# The survey table of 100,000 rows and 20 element columns from the shared
# generator, once as it is and once with its x, y coordinates (--xy: the
# same element columns, a jittered 250 m grid), screened whole with PDF
# pages, the runs alternating, ROUNDS runs each, every run into an empty
# folder:
#   geoscreen, coordinates: a map page per column and samples.gpkg
#   the same with --dpi 100 (the maps' symbols are a picture of that
#   resolution in the PDF; 150 by default)
#   geoscreen, no coordinates: the three pages per column only
#   geoscreen, coordinates, --plots none: the layer without pages
#   geoscreen, no coordinates, --plots none
#   R with its pages, on the table without coordinates (the same elements)
# The medians, what the maps and the layer add (goal: at most a third of
# geoscreen's time) and the ratio to R (goal: at least 4x faster).
# Not a test: the goals are reported; it fails only when a program fails.
#
# Usage: scripts/bench-geoscreen-maps.sh BUILD_DIR   (ROUNDS and PEERS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib-bench.sh"
bench_start bench-geoscreen-maps Rscript python3

python3 "$peers/gen_screen_table.py" 100000 20 survey.csv >/dev/null
python3 "$peers/gen_screen_table.py" --xy 100000 20 survey-xy.csv >/dev/null

BENCH_LIB="$root/bench/geoscreen" python3 - "$geoscreen" "$peers/screen.R" "$rounds" <<'PY'
import os, shutil, statistics, subprocess, sys, time

geoscreen, screen_r, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])

sys.path.insert(0, os.environ["BENCH_LIB"])
import timed_run

def run(argv, folder):
    return timed_run.run(argv, folder, "bench-geoscreen-maps")

def screen(table, folder, plots):
    return ([geoscreen, table, "-i", "id", "-o", folder, "--plots", plots, "-q"], folder)

programs = {
    "maps+layer": screen("survey-xy.csv", "out-xy", "pdf"),
    "at 100 dpi": (screen("survey-xy.csv", "out-xy-100", "pdf")[0] + ["--dpi", "100"], "out-xy-100"),
    "pages only": screen("survey.csv", "out-plain", "pdf"),
    "layer only": screen("survey-xy.csv", "out-xy-none", "none"),
    "no pages": screen("survey.csv", "out-none", "none"),
    "R pages": (["Rscript", screen_r, "survey.csv", "id", "out-r", "pages"], "out-r"),
}
times = {name: [] for name in programs}
for _ in range(rounds):
    for name, (argv, folder) in programs.items():
        times[name].append(run(argv, folder))
median = {name: statistics.median(t) for name, t in times.items()}

print(f"bench-geoscreen-maps: 100000 rows x 20 element columns, {rounds} alternating rounds each")
for name, t in times.items():
    print(f"  {name:11s} median {median[name]:7.3f} s  (min {min(t):.3f}, max {max(t):.3f})")
layer = os.path.getsize(os.path.join("out-xy", "samples.gpkg")) / 1e6
pdf, plain = (os.path.getsize(os.path.join(f, "plots.pdf")) / 1e6 for f in ("out-xy", "out-plain"))
print(f"  files     samples.gpkg {layer:.1f} MB; plots.pdf {pdf:.1f} MB with maps, {plain:.1f} MB without")
added = median["maps+layer"] - median["pages only"]
share = added / median["pages only"]
print(f"  maps and layer add {added:.3f} s, {share * 100:.0f}% of geoscreen's time"
      f" (goal: at most 33%: {'met' if share <= 1 / 3 else 'NOT met'});"
      f" the layer alone {median['layer only'] - median['no pages']:.3f} s")
for name in ("maps+layer", "at 100 dpi"):
    ratio = median["R pages"] / median[name]
    print(f"  ratio     geoscreen {name} is {ratio:.1f}x faster than R with pages"
          f" (goal: at least 4x: {'met' if ratio >= 4 else 'NOT met'})")
PY
