#!/usr/bin/env bash
# scripts/install-deps.sh on a fake system: dpkg-query says every package
# is installed but the case's missing ones, id answers the case's uid, and
# apt-get only notes its arguments. Each case names the sets asked for, who
# asks and what is missing, and what must follow: the exit status, the
# apt-get calls, and what is said (the one line a user other than root is
# shown).
#
# Usage: install_deps.sh SOURCE_DIR
set -uo pipefail
script=$1/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do :; done
for p in $FAKE_MISSING; do
  [ "$p" = "$package" ] && exit 1
done
echo 'install ok installed'
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$FAKE_APT_LOG"
STUB
chmod +x "$work/bin"/*

failures=0
# check NAME SETS UID MISSING STATUS APT_CALLS MESSAGE
#   APT_CALLS: the apt-get argument lists, joined by "|"; MESSAGE: standard
#   error and output together, "" for silence.
check() {
  local name=$1 sets=$2 uid=$3 missing=$4 status=$5 apt=$6 message=$7
  : >"$work/apt.log"
  local out got_status
  out=$(FAKE_MISSING=$missing FAKE_UID=$uid FAKE_APT_LOG=$work/apt.log \
        PATH=$work/bin:$PATH bash "$script" $sets 2>&1)
  got_status=$?
  local got_apt
  got_apt=$(paste -sd '|' "$work/apt.log")
  if [ "$got_status" != "$status" ] || [ "$got_apt" != "$apt" ] || [ "$out" != "$message" ]; then
    echo "$name: sets '$sets' as uid $uid, missing '$missing'"
    echo "  status   $got_status, expected $status"
    echo "  apt-get  '$got_apt'"
    echo "  expected '$apt'"
    echo "  said     '$out'"
    echo "  expected '$message'"
    failures=$((failures + 1))
  fi
}

install="install -y -qq --no-install-recommends"
check "root installs every missing package after one update" "build test" 0 \
  "cmake chromium" 0 "update -qq|$install cmake chromium" "installing: cmake chromium"
check "root installs a package two sets share once" "test bench" 0 \
  "poppler-utils" 0 "update -qq|$install poppler-utils" "installing: poppler-utils"
check "root with nothing missing does nothing" "build test bench fuzz package" 0 \
  "" 0 "" ""
check "a user is told what a target needs, and it stops" "build bench" 1000 \
  "hyperfine mawk" 1 "" \
  "missing Debian packages (build bench): hyperfine mawk; install them with: sudo apt-get install hyperfine mawk"
check "a user missing what only some tests use goes on" "build test" 1000 \
  "poppler-utils chromium" 0 "" \
  "missing Debian packages (build test; the tests that use them are left out): poppler-utils chromium; install them with: sudo apt-get install poppler-utils chromium"
check "the build says nothing of the benchmark and fuzzing packages" "build" 1000 \
  "libbenchmark-dev hyperfine clang libclang-rt-dev" 0 "" ""
check "the tests say nothing of the benchmark and fuzzing packages" "build test" 1000 \
  "libbenchmark-dev hyperfine clang libclang-rt-dev" 0 "" ""
check "what one set uses and another needs is needed, and named once" "test package" 1000 \
  "dpkg-dev" 1 "" \
  "missing Debian packages (test package): dpkg-dev; install them with: sudo apt-get install dpkg-dev"
check "needed and used ones are named in one line" "build test" 1000 \
  "chromium scdoc" 1 "" \
  "missing Debian packages (build test): scdoc chromium; install them with: sudo apt-get install scdoc chromium"
check "an unknown set is refused before anything is installed" "build tools" 0 \
  "cmake" 2 "" "$script: no set named 'tools' (build test bench fuzz package)"

[ "$failures" -eq 0 ]
