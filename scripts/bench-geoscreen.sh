#!/usr/bin/env bash
# The screening command against the same job in base R, and its growth.
#
# 1. A survey table of 100,000 rows and 20 element columns (text ids,
#    missing codes, "<x" values) from the shared generator, screened whole
#    by geoscreen and by the R peer, the two alternating, ROUNDS runs each;
#    the medians and their ratio (goal: geoscreen at least 10x faster).
#    Every run writes into an empty folder, as a first run does: replacing
#    a file by renaming onto it makes the file system flush it at once.
# 2. geoscreen's peak resident memory on that table, from the kernel's
#    accounting of each child, against three times the table's numbers held
#    as doubles (rows x element columns x 8 bytes).
# 3. A 1,000,000-row table of one element column, and its first 125,000,
#    250,000 and 500,000 rows, timed by hyperfine (RUNS runs each): time per
#    row and per n log2 n row, and each doubling's growth against the linear
#    and the n log n one (goal: no step slower than n log n).
# Not a test: the goals are reported; it fails only when a program fails.
#
# Usage: scripts/bench-geoscreen.sh BUILD_DIR   (ROUNDS, RUNS and PEERS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
geoscreen=$build/geoscreen/geoscreen
peers=${PEERS:-$root/../shared/peers}
rounds=${ROUNDS:-5}
runs=${RUNS:-10}
sizes=125000,250000,500000,1000000
for tool in Rscript hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "bench-geoscreen: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -f "$peers/gen_screen_table.py" ] && [ -f "$peers/screen.R" ] ||
  { echo "bench-geoscreen: the peers are not in $peers (set PEERS)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 "$peers/gen_screen_table.py" 100000 20 survey.csv >/dev/null
python3 "$peers/gen_screen_table.py" 1000000 1 single.csv >/dev/null
IFS=, read -ra counts <<<"$sizes"
for n in "${counts[@]}"; do
  head -n $((n + 1)) single.csv >"single-$n.csv"
done

# 1 and 2: the two programs as the peers' README calls them, alternating.
python3 - "$geoscreen" "$peers/screen.R" "$rounds" <<'PY'
import csv, os, shutil, statistics, subprocess, sys, time

geoscreen, screen_r, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
table = "survey.csv"

def run(argv, folder):
    """Wall time and peak resident KiB of one child, which must succeed."""
    shutil.rmtree(folder, ignore_errors=True)
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    errors = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.stderr.write(errors.decode(errors="replace"))
        sys.exit(f"bench-geoscreen: {argv[0]} failed with status {child.returncode}")
    return elapsed, usage.ru_maxrss

programs = {
    "geoscreen": ([geoscreen, table, "-i", "id", "-o", "out-geoscreen"], "out-geoscreen"),
    "R": (["Rscript", screen_r, table, "id", "out-r"], "out-r"),
}
times = {name: [] for name in programs}
peaks = {name: [] for name in programs}
for _ in range(rounds):
    for name, (argv, folder) in programs.items():
        elapsed, peak = run(argv, folder)
        times[name].append(elapsed)
        peaks[name].append(peak)

with open(table, newline="") as f:
    header = next(csv.reader(f))
    rows = sum(1 for _ in f)
numbers = rows * (len(header) - 1) * 8
g, r = statistics.median(times["geoscreen"]), statistics.median(times["R"])
peak = max(peaks["geoscreen"]) * 1024
mb = 1e6
print(f"bench-geoscreen: {rows} rows x {len(header) - 1} element columns,"
      f" {os.path.getsize(table) / mb:.1f} MB, {rounds} alternating rounds each")
for name in programs:
    t = times[name]
    print(f"  {name:9s} median {statistics.median(t):7.3f} s  (min {min(t):.3f}, max {max(t):.3f})"
          f"  peak RSS {max(peaks[name]) / 1024:7.1f} MiB")
print(f"  ratio     geoscreen is {r / g:.1f}x faster than R"
      f" (goal: at least 10x: {'met' if r / g >= 10 else 'NOT met'})")
print(f"  memory    geoscreen's peak {peak / mb:.1f} MB; the numbers as doubles {numbers / mb:.1f} MB,"
      f" 3 times that {3 * numbers / mb:.1f} MB (goal: under it: {'met' if peak < 3 * numbers else 'NOT met'})")
PY

# 3: growth with the table's length, one element column.
hyperfine -N --style none --warmup 2 --runs "$runs" --export-json growth.json -L n "$sizes" --prepare "rm -rf out-{n}" \
  "$geoscreen single-{n}.csv -i id -o out-{n} -q" >/dev/null 2>hyperfine.err ||
  { cat hyperfine.err >&2; exit 1; }
python3 - growth.json <<'PY'
import json, math, sys
results = json.load(open(sys.argv[1]))["results"]
points = sorted((int(r["parameters"]["n"]), r["median"]) for r in results)
print(f"bench-geoscreen: one element column, {len(results[0]['times'])} runs at each length")
print(f"  {'rows':>9}  {'median s':>9}  {'ns/row':>7}  {'ns/(n log2 n)':>13}  {'step':>5}  {'linear':>6}  {'n log n':>7}")
worst = True
previous = None
for n, t in points:
    line = f"  {n:9d}  {t:9.4f}  {t / n * 1e9:7.1f}  {t / (n * math.log2(n)) * 1e9:13.3f}"
    if previous:
        m, s = previous
        bound = n * math.log2(n) / (m * math.log2(m))
        line += f"  {t / s:5.2f}  {n / m:6.2f}  {bound:7.2f}"
        worst = worst and t / s <= bound
    print(line)
    previous = n, t
print(f"  goal: no step slower than n log n: {'met' if worst else 'NOT met'}")
PY
