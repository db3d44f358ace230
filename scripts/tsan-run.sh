#!/usr/bin/env bash
# A ThreadSanitizer build's geoscreen on the benchmark table of 100,000 rows
# x 20 columns, on every core, with its pages, the report and a second run
# with coordinates (maps and the GIS layer); fails on any report.
#
# Usage: scripts/tsan-run.sh TSAN_BUILD_DIR   (ROWS and PEERS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-tsan}" && pwd)
peers=${PEERS:-$root/../shared/peers}
rows=${ROWS:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$peers/gen_screen_table.py" "$rows" 20 survey.csv >/dev/null
python3 "$peers/gen_screen_table.py" --xy 20000 20 survey-xy.csv >/dev/null
export SOURCE_DATE_EPOCH=1700000000
for run in "survey.csv -o plain" "survey.csv -o pages --html" "survey-xy.csv -o maps --html --plots svg"; do
  # shellcheck disable=SC2086
  if ! "$build/geoscreen/geoscreen" $run -i id -q >/dev/null 2>"$work/err"; then
    echo "tsan-run: geoscreen $run failed" >&2
    cat "$work/err" >&2
    exit 1
  fi
  if grep -q "ThreadSanitizer" "$work/err"; then
    cat "$work/err" >&2
    exit 1
  fi
  echo "tsan-run: geoscreen $run: no report"
done
