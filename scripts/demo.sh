#!/usr/bin/env bash
# Runs the programs on the shipped example data (the interactive ones with
# scripted answers) in a fresh folder under scratch/, and says where the
# outputs are. Builds nothing: `make demo` builds first.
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

# The analysis, twice: Zn (column 5) of the survey, whose estimates are
# valid, so all three plot pages are drawn; then the log10 Cu table that
# the conversion just wrote. Each run's printer (LPT1) and plotter (PRN)
# are files of the demo folder.
demo_varnek() {
  local answers=$1 tag=$2 edf=$3 jump=$4
  (cd "$demo" && LPT1="$demo/$tag-report.prn" PRN="$demo/$tag-plots.pdf" \
    "$build/analysis/varnek" <"$examples/$answers" >"$tag.log")
  echo "varnek on $(head -n 1 "$examples/$answers" | tr a-z A-Z):"
  echo "  transcript       $demo/$tag.log"
  echo "  EDF values       $demo/$edf"
  echo "  jump statistics  $demo/$jump"
  echo "  printed report   $demo/$tag-report.prn"
  echo "  plot pages       $demo/$tag-plots.pdf"
}

# The screening: the three elements of the CSV survey at once, with the
# station ids of its id column and the negative numbers read as "below
# the detection limit", into survey-screen/; the summary table it prints
# into geoscreen.txt; the pages in plots.pdf (each element's map first:
# the survey has easting and northing), the samples as a GIS layer in
# samples.gpkg and the whole screening in report.html beside the files.
demo_geoscreen() {
  cp "$examples/survey.csv" "$demo/"
  (cd "$demo" && "$build/geoscreen/geoscreen" -i id -c Cu -c Zn -c Pb --negatives detection-limit --html \
    survey.csv >geoscreen.txt)
  echo "geoscreen on survey.csv:"
  echo "  summary table    $demo/geoscreen.txt"
  echo "  result files     $demo/survey-screen/ (summary.csv, anomalies.csv, NAME.edf.csv, ...)"
  echo "  pages, report    $demo/survey-screen/plots.pdf, $demo/survey-screen/report.html"
  echo "  GIS layer        $demo/survey-screen/samples.gpkg"
}

demo_dorvane
demo_varnek varnek.answers varnek-zn ZN.EDF ZN.JMP
demo_varnek varnek-log.answers varnek-culog CULOG.EDF CULOG.JMP
demo_geoscreen
