#!/usr/bin/env bash
# geoscreen on the whole machine against R, Python and the machine's limit,
# and on a 10^7 x 50 archive: see bench/geoscreen/machine.py.
# Not a test: the goals are reported; it fails only when a program fails.
#
# Usage: scripts/bench-geoscreen-machine.sh BUILD_DIR   (ROUNDS, SIZES, BIG=0 and PEERS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
peers=$(cd "${PEERS:-$root/../shared/peers}" 2>/dev/null && pwd) ||
  { echo "bench-geoscreen-machine: no peers folder (set PEERS)" >&2; exit 1; }
for tool in Rscript g++ /usr/bin/python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench-geoscreen-machine: $tool is missing (scripts/install-deps.sh bench)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2086
python3 "$root/bench/geoscreen/machine.py" "$build/geoscreen/geoscreen" "$peers" "$work" "${ROUNDS:-3}" ${SIZES:-100000 1000000}
