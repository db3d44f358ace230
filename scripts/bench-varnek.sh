#!/usr/bin/env bash
# Time of one whole analysis run as a user starts it: a 500-row table (the
# most the program keeps) read, the statistics, both results files and the
# printed report written, no plots. The process is timed end to end by
# hyperfine over many runs; the median is printed. Not a test: it fails
# only when the program fails.
#
# Usage: scripts/bench-varnek.sh BUILD_DIR   (RUNS may be set)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
varnek=$build/analysis/varnek
runs=${RUNS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v hyperfine >/dev/null || { echo "bench-varnek: hyperfine is missing (scripts/install-deps.sh)" >&2; exit 1; }

# Station ids and values of the model the analysis fits: a normal
# background, and for about one station in ten an exponential anomaly.
mawk 'BEGIN {
  srand(1987)
  for (i = 1; i <= 500; i++) {
    v = 50 + 6 * sqrt(-2 * log(1 - rand())) * cos(6.2831853 * rand())
    if (rand() < 0.1) v += -20 * log(1 - rand())
    printf "%d %.2f\r\n", 1000 + i, v
  }
}' >"$work/BENCH.DAT"
printf 'bench.dat\n2\n1\n2\nbenchmark values\ny\nbench.edf\nbench.jmp\ny\nn\n' >"$work/answers"

# One run first, so that a failing program stops the benchmark at once.
(cd "$work" && LPT1="$work/report.prn" "$varnek" <answers >/dev/null)

cd "$work"
LPT1="$work/report.prn" hyperfine --shell=bash --warmup 10 --runs "$runs" --style none \
  --export-json "$work/times.json" "'$varnek' <answers >/dev/null" >/dev/null 2>"$work/hyperfine.err" ||
  { cat "$work/hyperfine.err" >&2; exit 1; }
python3 - "$work/times.json" "$runs" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))["results"][0]
print(f"bench-varnek: 500 rows, both results files and the printed report, {sys.argv[2]} runs")
print(f"  median {result['median'] * 1000:.2f} ms  (min {result['min'] * 1000:.2f} ms,"
      f" max {result['max'] * 1000:.2f} ms; goal: under 20 ms)")
PY
