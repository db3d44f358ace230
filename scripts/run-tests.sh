#!/usr/bin/env bash
# Runs the tests of a build folder and shows only what matters: the output of
# every test that failed, in full, the tests that did not run, and at the end
# the total time and ctest's summary line, which is the last line.
#
# Usage: scripts/run-tests.sh BUILD_DIR [JOBS]
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}

cd "$build" || exit 1
ctest --output-on-failure -j "$jobs" 2>&1 | awk '
  # Blank lines are held back and shown only before a line that is shown.
  /^[[:space:]]*$/ { blanks++; next }
  /^Test project / { blanks = 0; next }
  /^ *Start +[0-9]+: / { blanks = 0; next }
  /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: .* Passed +[0-9.]+ sec$/ { blanks = 0; next }
  / tests passed, [0-9]+ tests failed out of [0-9]+/ { summary = $0; blanks = 0; next }
  /^Total Test time/ { total = $0; blanks = 0; next }
  {
    if (blanks && shown) print ""
    blanks = 0; shown = 1
    print
  }
  END {
    if (total != "") print total
    if (summary != "") print summary
  }'
exit "${PIPESTATUS[0]}"
