#!/usr/bin/env bash
# Checks the Debian packages that the named sets need and, as root, installs
# the missing ones; as another user it names them with the command to run
# and fails, since every package of a set is needed by what the set is for.
#
# Usage: scripts/install-deps.sh SET...   (SET: build, test, bench, fuzz, package)
#   build    the programs and their manual pages: make build, make demo, make install
#   test     what the tests link and run: make test (with build)
#   bench    make bench (with build)
#   fuzz     the libFuzzer targets: make fuzz (with build)
#   package  the Debian package and its check: make package (with build)
set -euo pipefail

declare -A sets=(
  [build]="cmake g++ make pkg-config libcairo2-dev fonts-dejavu-core scdoc
           libcli11-dev nlohmann-json3-dev libfmt-dev"
  [test]="libgtest-dev libgmock-dev man-db dpkg-dev poppler-utils chromium"
  [bench]="libbenchmark-dev hyperfine mawk python3 time r-base-core"
  # Debian's unversioned clang, and the package that brings the sanitizer
  # and fuzzer runtime of whatever version that clang is.
  [fuzz]="clang libclang-rt-dev"
  [package]="dpkg-dev lintian"
)

names="build test bench fuzz package"
[ $# -gt 0 ] || { echo "usage: $0 SET... ($names)" >&2; exit 2; }

wanted=()
for set in "$@"; do
  [ -n "${sets[$set]+x}" ] || { echo "$0: no set named '$set' ($names)" >&2; exit 2; }
  for p in ${sets[$set]}; do
    [[ " ${wanted[*]} " == *" $p "* ]] || wanted+=("$p")
  done
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages ($*): ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
