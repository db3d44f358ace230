#!/usr/bin/env bash
# Throughput of the conversion program on a 1,000,000-row, 4-column table,
# against the same conversion (identification and log10 of column 3 for the
# positive rows) done by a mawk one-liner on the same file. The two are
# timed in alternation, ROUNDS times each; the medians, the input rate, the
# ratio and dorvane's peak resident memory (one more run, under
# /usr/bin/time) are printed. Two reference conversions without the record
# layer's rules are timed in the same alternation: "plain" parses with
# std::from_chars and renders with std::to_chars into large buffers;
# "floor" parses and takes the logarithm the same way but writes fixed
# records of the same lengths, so its ratio is the most any conversion
# that renders its fields can reach on this machine. Not a test: it fails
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

dorvane_times, plain_times, floor_times, mawk_times = [], [], [], []
for _ in range(rounds):
    dorvane_times.append(run_dorvane())
    plain_times.append(run_reference("plain"))
    floor_times.append(run_reference("floor"))
    mawk_times.append(run_mawk())

# The child's own peak: measured from outside the fork, which would
# otherwise count this interpreter's pages as well.
rss_file = os.path.join(work, "rss")
run_dorvane(("/usr/bin/time", "-f", "%M", "-o", rss_file))
peak = int(open(rss_file).read().split()[-1])

megabytes = os.path.getsize(table) / 1e6
d, m = statistics.median(dorvane_times), statistics.median(mawk_times)
p, f = statistics.median(plain_times), statistics.median(floor_times)
converted = sum(1 for _ in open(os.path.join(work, "OUT.DAT"), "rb"))
print(f"bench-dorvane: {megabytes:.1f} MB table, {converted} rows converted, {rounds} rounds each")
print(f"  dorvane  median {d:.3f} s  {megabytes / d:7.1f} MB/s  peak RSS {peak / 1024:.1f} MiB")
print(f"  mawk     median {m:.3f} s  {megabytes / m:7.1f} MB/s")
print(f"  plain    median {p:.3f} s  {megabytes / p:7.1f} MB/s  (from_chars, to_chars, no record rules)")
print(f"  floor    median {f:.3f} s  {megabytes / f:7.1f} MB/s  (parse and log10 only, fixed records)")
print(f"  ratio    dorvane is {m / d:.1f}x mawk (goal: at least 8x; RSS goal: under 8 MiB)")
print(f"           plain is {m / p:.1f}x; the floor is {m / f:.1f}x, past which no conversion that renders its fields gets")
PY
