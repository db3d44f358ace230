#!/usr/bin/env bash
# Makes the Debian package of a build folder whose programs are built (make
# package builds them first), says where it is, and checks it with lintian,
# failing on any error lintian reports.
#
# Usage: scripts/package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$build/package
rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
  cat "$out/cpack.log" >&2
  exit 1
fi
deb=$(echo "$out"/*.deb)
echo "$deb ($(stat -c %s "$deb") bytes)"
# lintian's own note that it runs as root is no finding about the package.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)
