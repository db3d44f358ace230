#!/usr/bin/env bash
# Draws the pictures of the README's "Plots" section: the three plot pages
# of a scripted analysis of zinc (column 5) in the example survey, as
# docs/page-1.png, docs/page-2.png and docs/page-3.png. Builds nothing:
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
