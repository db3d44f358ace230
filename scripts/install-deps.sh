#!/usr/bin/env bash
# Checks the Debian packages that the named sets need and, as root, installs
# the missing ones after one apt-get update. As another user it names the
# missing ones in one line with the command to run; it fails only when one
# the sets need is missing, not when the missing ones only leave some tests
# out.
#
# Usage: scripts/install-deps.sh SET...   (SET: build, test, bench, fuzz, package)
#   build    the programs and their manual pages: make build, make demo, make install
#   test     what the tests link and run: make test, make asan (with build)
#   bench    make bench (with build)
#   fuzz     the libFuzzer targets: make fuzz (with build)
#   package  the Debian package and its check: make package (with build)
set -euo pipefail

# What a set's targets cannot do without.
declare -A needs=(
  [build]="cmake g++ make pkg-config libcairo2-dev libpng-dev fonts-dejavu-core scdoc
           libcli11-dev nlohmann-json3-dev libfmt-dev libboost-dev libgdal-dev libqpdf-dev libsqlite3-dev"
  [test]="libgtest-dev libgmock-dev man-db"
  [bench]="libbenchmark-dev hyperfine mawk python3 time r-base-core poppler-utils
           python3-numpy python3-pandas python3-scipy python3-matplotlib"
  # Debian's unversioned clang, and the package that brings the sanitizer
  # and fuzzer runtime of whatever version that clang is.
  [fuzz]="clang libclang-rt-dev"
  [package]="dpkg-dev lintian"
)
# What a set uses when it is there: without it the tests that run it skip
# (the PDF tools, the browser) or are left out (dpkg-dev: the unpacked
# package's test).
declare -A uses=(
  [test]="dpkg-dev poppler-utils chromium python3-statsmodels gdal-bin python3-gdal"
)

names="build test bench fuzz package"
[ $# -gt 0 ] || { echo "usage: $0 SET... ($names)" >&2; exit 2; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Adds the packages of the list $1 that are not installed to missing, once.
add_missing() {
  local p
  for p in $1; do
    [[ " ${missing[*]} " == *" $p "* ]] || installed "$p" || missing+=("$p")
  done
}

missing=() needed=()
for set in "$@"; do
  [ -n "${needs[$set]+x}" ] || { echo "$0: no set named '$set' ($names)" >&2; exit 2; }
  before=${#missing[@]}
  add_missing "${needs[$set]}"
  needed+=("${missing[@]:before}")
done
for set in "$@"; do
  add_missing "${uses[$set]:-}"
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if [ ${#needed[@]} -gt 0 ]; then
    what="missing Debian packages ($*)"
  else
    what="missing Debian packages ($*; the tests that use them are left out)"
  fi
  echo "$what: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
  [ ${#needed[@]} -eq 0 ] && exit 0
  exit 1
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
