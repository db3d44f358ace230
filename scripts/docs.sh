#!/usr/bin/env bash
# Draws the pictures of the README: for its "Plots" section the three plot
# pages of a scripted analysis of zinc (column 5) in the example survey, as
# docs/page-1.png, docs/page-2.png and docs/page-3.png; for "Reading the
# pages" the three screening pages of zinc in the CSV example survey, as
# docs/pictures/screen-Zn-1.png ... screen-Zn-3.png. Builds nothing:
# `make docs` builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
docs=$PWD/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs"
rm -f "$docs"/page-[123].png
cp examples/SURVEY.DAT "$work/"

# File, 6 columns, ids in column 1, zinc in column 5 and its name; no
# results files, no printout; plots, with the estimated page.
printf '%s\r\n' SURVEY.DAT 6 1 5 'Zn ppm' N N Y Y >"$work/answers"
(cd "$work" && PRN="$docs/page.png" "$build/analysis/varnek" <answers >transcript)
for page in 1 2 3; do
  [ -s "$docs/page-$page.png" ] || { echo "docs: page $page was not drawn" >&2; exit 1; }
  echo "docs/page-$page.png"
done

# Zinc's mixture estimates are valid, so its second page shows the fitted
# mixture. The date is the last commit's, so the pictures change only with
# the program.
pictures=$docs/pictures
mkdir -p "$pictures"
rm -f "$pictures"/screen-Zn-[123].png
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
SOURCE_DATE_EPOCH=$epoch "$build/geoscreen/geoscreen" examples/survey.csv -i id -c Zn -o "$work/screen" \
  --plots png --dpi 100 -q >/dev/null
for page in 1 2 3; do
  cp "$work/screen/Zn-$page.png" "$pictures/screen-Zn-$page.png"
  echo "docs/pictures/screen-Zn-$page.png"
done
