#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark binaries and the whole-program timings.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/*/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] && "$b"
done
for s in scripts/bench-*.sh; do
  [ -x "$s" ] && "$s" "$build"
done
exit 0
