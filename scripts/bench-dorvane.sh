#!/usr/bin/env bash
# Throughput of the conversion program on a 1,000,000-row, 4-column table,
# against the same conversion (identification and log10 of column 3 for the
# positive rows) done by a mawk one-liner on the same file. The two are
# timed in alternation, ROUNDS times each; the medians, the input rate, the
# ratio and dorvane's peak resident memory (one more run, under
# /usr/bin/time) are printed. Three reference conversions without the
# record layer's rules are timed in the same alternation: "plain" parses
# with std::from_chars and renders with std::to_chars into large buffers;
# "fields" renders with the text layer's own field renderers instead, and
# so writes dorvane's very records; "floor" parses and takes the logarithm
# the same way but writes fixed records of the same lengths, so its ratio
# is the most a conversion that parses as fast as the standard library
# and renders its fields can reach on this machine. Not a test: it fails
# only when a program fails.
#
# Usage: scripts/bench-dorvane.sh BUILD_DIR   (ROWS and ROUNDS may be set)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
dorvane=$build/convert/dorvane
reference=$build/bench/floor/reference_conversion
rows=${ROWS:-1000000}
rounds=${ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Station id, two coordinates-like columns and a concentration that is
# zero or negative on every 20th row, so the skip path is exercised too.
mawk -v rows="$rows" 'BEGIN {
  srand(1987)
  for (i = 1; i <= rows; i++) {
    v = (i % 20 == 0) ? -(i % 7) : 0.01 + 500 * rand() * rand()
    printf "%d %.1f %.4f %.6g\r\n", 100000 + i, 431000 + 50 * (i % 400), v, 6212000 + i / 7
  }
}' >"$work/BENCH.DAT"
printf 'BENCH.DAT\n4\n1\n3\nOUT.DAT\n' >"$work/answers"

python3 - "$dorvane" "$reference" "$work" "$rounds" <<'PY'
import os, statistics, subprocess, sys, time

dorvane, reference, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
table = os.path.join(work, "BENCH.DAT")
mawk_program = r'$3 > 0 { printf " %16.8f %16.8f\r\n", $1, log($3) / log(10) }'

def timed(argv, stdin, stdout):
    """Wall time of one child process."""
    start = time.perf_counter()
    status = subprocess.run(argv, stdin=stdin, stdout=stdout, cwd=work).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{argv[0]} failed with status {status}")
    return elapsed

def run_dorvane(prefix=()):
    with open(os.path.join(work, "answers"), "rb") as answers, open(os.devnull, "wb") as screen:
        return timed([*prefix, dorvane], answers, screen)

def run_reference(mode):
    with open(os.devnull, "wb") as screen:
        return timed([reference, mode, table, os.path.join(work, "REFERENCE.DAT")],
                     subprocess.DEVNULL, screen)

def run_mawk():
    with open(os.path.join(work, "mawk.out"), "wb") as out:
        return timed(["mawk", mawk_program, table], subprocess.DEVNULL, out)

references = ("plain", "fields", "floor")
dorvane_times, mawk_times = [], []
reference_times = {mode: [] for mode in references}
for _ in range(rounds):
    dorvane_times.append(run_dorvane())
    for mode in references:
        reference_times[mode].append(run_reference(mode))
    mawk_times.append(run_mawk())

# The child's own peak: measured from outside the fork, which would
# otherwise count this interpreter's pages as well.
rss_file = os.path.join(work, "rss")
run_dorvane(("/usr/bin/time", "-f", "%M", "-o", rss_file))
peak = int(open(rss_file).read().split()[-1])

megabytes = os.path.getsize(table) / 1e6
d, m = statistics.median(dorvane_times), statistics.median(mawk_times)
r = {mode: statistics.median(times) for mode, times in reference_times.items()}
converted = sum(1 for _ in open(os.path.join(work, "OUT.DAT"), "rb"))
print(f"bench-dorvane: {megabytes:.1f} MB table, {converted} rows converted, {rounds} rounds each")
print(f"  dorvane  median {d:.3f} s  {megabytes / d:7.1f} MB/s  peak RSS {peak / 1024:.1f} MiB")
print(f"  mawk     median {m:.3f} s  {megabytes / m:7.1f} MB/s")
notes = {"plain": "from_chars and to_chars, no record rules",
         "fields": "from_chars and dorvane's field renderers, no record rules",
         "floor": "parse and log10 only, fixed records"}
for mode in references:
    print(f"  {mode:8s} median {r[mode]:.3f} s  {megabytes / r[mode]:7.1f} MB/s  {m / r[mode]:4.1f}x mawk  ({notes[mode]})")
print(f"  ratio    dorvane is {m / d:.1f}x mawk (goal: at least 8x; RSS goal: under 8 MiB)")
print(f"           a conversion parsing at from_chars' speed and rendering its fields stays below the floor's {m / r['floor']:.1f}x")
PY
