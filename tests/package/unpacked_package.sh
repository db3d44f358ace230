#!/usr/bin/env bash
# The Debian package as a user gets it: made from the build folder, unpacked
# with dpkg-deb -x into a scratch folder, and its programs run there on the
# example survey with the example answers. They must find the message file
# the package ships (not one of the build) and write what the tested
# programs of the build write.
#
# Usage: unpacked_package.sh BUILD_DIR SOURCE_DIR VARNEK DORVANE GEOSCREEN
set -euo pipefail
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
build=$(absolute "$1") source=$(absolute "$2")
built_varnek=$(absolute "$3") built_dorvane=$(absolute "$4") built_geoscreen=$(absolute "$5")
examples=$source/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset GEOSCREEN_MESSAGES LPT1 PRN

fail() { echo "unpacked package: $*" >&2; exit 1; }

# Step 1: the package, unpacked.
if ! (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found ${debs[*]}"
root=$work/root
dpkg-deb -x "${debs[0]}" "$root"

# Step 2: what it holds. Every manual page source has its page; geoscreen's
# GIS module is where the program looks for it, in lib/geoscreen/modules/ beside
# bin/ (the screening in step 6 writes a GIS layer through it).
expected=(usr/bin/varnek usr/bin/dorvane usr/bin/geoscreen usr/lib/geoscreen/modules/geoscreen-gis.so
          usr/share/geoscreen/messages.txt
          usr/share/doc/geoscreen/copyright usr/share/doc/geoscreen/README.md
          usr/share/doc/geoscreen/changelog.gz)
for page in "$source"/docs/man/*.1.scd; do
  expected+=("usr/share/man/man1/$(basename "$page" .scd).gz")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file is missing"
done
cmp -s "$root/usr/share/geoscreen/messages.txt" "$source/textio/messages.txt" \
  || fail "the shipped messages.txt differs from textio/messages.txt"

# Runs PROGRAM in a fresh folder FOLDER holding the example survey, with
# the answers file ANSWERS; the report and plots go to files of the folder.
run() {
  local program=$1 folder=$2 answers=$3
  mkdir -p "$folder"
  cp "$examples/SURVEY.DAT" "$folder/"
  (cd "$folder" && LPT1=report.prn PRN=plots.pdf "$program" <"$answers" >screen.log 2>errors.log)
}

# Step 3: the conversion of copper (column 4), one line per positive value,
# the same bytes as the build's dorvane.
run "$root/usr/bin/dorvane" "$work/dorvane-package" "$examples/dorvane.answers" \
  || fail "dorvane ended with status $?"
run "$built_dorvane" "$work/dorvane-build" "$examples/dorvane.answers"
positive=$(awk '$4 > 0' "$examples/SURVEY.DAT" | wc -l)
[ "$(wc -l <"$work/dorvane-package/CULOG.DAT")" -eq "$positive" ] \
  || fail "CULOG.DAT does not hold one line per positive copper value ($positive)"
grep -qF "$(printf ' %5d lines written to %-14s\r' "$positive" CULOG.DAT)" "$work/dorvane-package/screen.log" \
  || fail "dorvane's closing line does not count $positive lines"
for file in CULOG.DAT screen.log; do
  cmp -s "$work/dorvane-package/$file" "$work/dorvane-build/$file" \
    || fail "the packaged dorvane's $file differs from the build's"
done

# Step 4: the analysis of zinc (column 5) with both results files, the
# report and the three plot pages, the same bytes as the build's varnek.
run "$root/usr/bin/varnek" "$work/varnek-package" "$examples/varnek.answers" \
  || fail "varnek ended with status $?"
run "$built_varnek" "$work/varnek-build" "$examples/varnek.answers"
distinct=$(awk '{ print $5 + 0 }' "$examples/SURVEY.DAT" | sort -u | wc -l)
[ "$(wc -l <"$work/varnek-package/ZN.EDF")" -eq "$distinct" ] \
  || fail "ZN.EDF does not hold one line per distinct zinc value ($distinct)"
[ "$(wc -l <"$work/varnek-package/ZN.JMP")" -eq $((distinct - 1)) ] \
  || fail "ZN.JMP does not hold one line per gap ($((distinct - 1)))"
[ "$(head -c 5 "$work/varnek-package/plots.pdf")" = "%PDF-" ] || fail "plots.pdf is no PDF file"
for file in ZN.EDF ZN.JMP report.prn plots.pdf screen.log; do
  cmp -s "$work/varnek-package/$file" "$work/varnek-build/$file" \
    || fail "the packaged varnek's $file differs from the build's"
done

# Step 5: the message file. A column count typed as a word ends dorvane
# with error 2514, whose explanation comes from the shipped file; changed
# there, the report changes with it, so it is that file the program reads.
explanation() { sed -n 's/^2514[[:space:]]*//p' "$1" | tr -d '\r'; }
provoke() {
  local folder=$work/error-$1
  mkdir -p "$folder"
  cp "$examples/SURVEY.DAT" "$folder/"
  local status=0
  (cd "$folder" && printf 'survey.dat\nsix\n' | "$root/usr/bin/dorvane" >/dev/null 2>errors.log) || status=$?
  [ "$status" -eq 255 ] || fail "the bad answer ended dorvane with status $status, not 255"
  grep -qF 'Error at line 23 in DORVANE   Error number 2514' "$folder/errors.log" \
    || fail "no report of error 2514: $(cat "$folder/errors.log")"
  grep -qF "      $2" "$folder/errors.log" \
    || fail "the report does not explain 2514 by \"$2\": $(cat "$folder/errors.log")"
}
provoke shipped "$(explanation "$source/textio/messages.txt")"
sed -i 's/^2514[[:space:]].*/2514\tthe unpacked message file was read/' "$root/usr/share/geoscreen/messages.txt"
provoke changed "the unpacked message file was read"

# Step 6: the screening of the CSV survey, the same files as the build's
# geoscreen writes.
screen() {
  (cd "$work" && "$1" -q -i id -o "$2" --negatives detection-limit "$examples/survey.csv" >"$2.txt")
}
screen "$root/usr/bin/geoscreen" geoscreen-package || fail "geoscreen ended with status $?"
screen "$built_geoscreen" geoscreen-build
[ "$(wc -l <"$work/geoscreen-package/summary.csv")" -gt 1 ] || fail "summary.csv holds no column"
[ -s "$work/geoscreen-package/samples.gpkg" ] || fail "the packaged geoscreen wrote no GIS layer"
for file in summary.csv anomalies.csv Zn.edf.csv; do
  cmp -s "$work/geoscreen-package/$file" "$work/geoscreen-build/$file" \
    || fail "the packaged geoscreen's $file differs from the build's"
done
