#!/usr/bin/env bash
# Runs the programs on the shipped example data with scripted answers, in a
# fresh folder under scratch/, and says where the outputs are. Builds
# nothing: `make demo` builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
examples=$PWD/examples
demo=$PWD/scratch/demo-$(date +%Y%m%d-%H%M%S)
mkdir -p "$demo"
cp "$examples/SURVEY.DAT" "$demo/"

# The conversion: Cu (column 4) of the survey with the station ids
# (column 1) into CULOG.DAT, the console transcript into dorvane.log.
demo_dorvane() {
  (cd "$demo" && "$build/convert/dorvane" <"$examples/dorvane.answers" >dorvane.log)
  echo "dorvane: $(tail -n 2 "$demo/dorvane.log" | tr -d '\r' | head -n 1 | sed 's/^ *//')"
  echo "  transcript   $demo/dorvane.log"
  echo "  new table    $demo/CULOG.DAT"
}

demo_dorvane
