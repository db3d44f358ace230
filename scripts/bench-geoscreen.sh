#!/usr/bin/env bash
# The screening command against the same job in base R (time and memory),
# and its growth with the table's length: see bench/geoscreen/screening.py.
# Not a test: the goals are reported; it fails only when a program fails.
#
# Usage: scripts/bench-geoscreen.sh BUILD_DIR   (ROUNDS, RUNS and PEERS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
peers=$(cd "${PEERS:-$root/../shared/peers}" 2>/dev/null && pwd) ||
  { echo "bench-geoscreen: no peers folder (set PEERS)" >&2; exit 1; }
for tool in Rscript python3; do
  command -v "$tool" >/dev/null || { echo "bench-geoscreen: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/geoscreen/screening.py" "$build/geoscreen/geoscreen" "$peers" "$work" "${ROUNDS:-5}" "${RUNS:-15}"
