#!/usr/bin/env bash
# Fault cases of geoscreen's output folder, each in a scratch folder of its
# own with decoy files beside the target: links planted at the hidden names,
# a link as the target, a folder of the user's own files, the current folder
# and the table's, two runs at once, a kill at each step of the commit,
# signals while the files are written, standard output that cannot be
# written, a file system that fills up, and the names and sizes that once
# broke a run. After each case the target must be one run whole (compared
# file by file with a run of its own) or as it was.
#
# Usage: output_folder_faults.sh GEOSCREEN SANITIZED(ON|OFF) [CASE ...]
set -uo pipefail
geoscreen=$(realpath "$1")
sanitized=${2:-OFF}
shift 2 || true
export SOURCE_DATE_EPOCH=1766534400  # the same bytes from every run

failures=0
scratch=$(mktemp -d)
trap 'umount "$scratch"/*/small 2>/dev/null; rm -rf "$scratch"' EXIT

fail() { echo "FAIL $case: $*"; failures=$((failures + 1)); }

# Table generators: `table COLUMNS ROWS` gives id,c1,...,cN with values
# that spread, so every column is analysed.
table() {
  awk -v columns="$1" -v rows="$2" 'BEGIN {
    srand(7); line = "id"; for (c = 1; c <= columns; c++) line = line ",c" c; print line
    for (r = 1; r <= rows; r++) {
      line = "s" r; for (c = 1; c <= columns; c++) line = line "," int(rand() * 1000) / 10; print line
    }
  }'
}

# Every file of a folder, hidden ones too, as "NAME checksum" lines.
contents() { (cd "$1" && find . -type f -o -type l | LC_ALL=C sort | while read -r f; do
  echo "$f $(cksum < "$f")"; done); }
same_folder() { [ "$(contents "$1")" == "$(contents "$2")" ]; }
# The hidden staging-like folders beside a target; none should be left.
leftovers() { find "$1" -maxdepth 1 -name ".$2.geoscreen-*" | wc -l; }

# A quiet run in the case's folder; start runs one in the background, its
# process id in $! (the program's own: a simple command is not wrapped in a
# subshell).
run() { "$geoscreen" -q "$@"; }
start() { "$geoscreen" -q "$@" > /dev/null 2>&1 & }

case_symlinks_at_hidden_names() {
  mkdir outside && echo mine > outside/keep.txt && echo mine > outside.txt
  table 3 40 > t.csv
  for name in AAAAAA zzzzzz 123456; do ln -s "$PWD/outside" ".out.geoscreen-$name"; done
  ln -s "$PWD/outside.txt" .out.geoscreen-file
  run t.csv -o out > /dev/null || fail "a run beside the decoys failed"
  [ "$(cat outside/keep.txt outside.txt)" == "$(printf 'mine\nmine')" ] || fail "a file outside was changed"
  [ "$(ls outside)" == keep.txt ] || fail "a file was made outside"
  [ "$(find . -maxdepth 1 -type l | wc -l)" == 4 ] || fail "a decoy link was removed"
  # The lock's own name as a link: refused, nothing written through it.
  rm -rf out .out.geoscreen.lock && ln -s "$PWD/outside.txt" .out.geoscreen.lock
  run t.csv -o out > /dev/null 2> err
  [ $? == 2 ] || fail "a link at the lock's name was not refused"
  grep -q "cannot make the lock file" err || fail "no word of the lock file: $(cat err)"
  [ "$(cat outside.txt)" == mine ] || fail "the lock link's file was changed"
}

case_symlink_target() {
  mkdir real && echo mine > real/summary.csv && ln -s real link
  table 2 20 > t.csv
  for force in "" --force; do
    run t.csv -o link $force > /dev/null 2> err
    [ $? == 2 ] || fail "a link as the target was not refused ($force)"
    grep -q "link: the output folder is a symbolic link" err || fail "message: $(cat err)"
  done
  [ "$(ls real)" == summary.csv ] && [ "$(cat real/summary.csv)" == mine ] || fail "the linked folder changed"
}

case_unmarked_target() {
  mkdir mine && echo mine > mine/summary.csv && echo notes > mine/notes.txt
  table 2 20 > t.csv
  before=$(contents mine)
  run t.csv -o mine > /dev/null 2> err
  [ $? == 2 ] || fail "a folder of the user's files was not refused"
  grep -q "^geoscreen: mine: not a folder geoscreen made" err || fail "message: $(cat err)"
  [ "$(contents mine)" == "$before" ] || fail "the user's folder changed"
  run t.csv -o mine --force > /dev/null || fail "--force did not replace it"
  [ -f mine/.geoscreen ] && [ ! -e mine/notes.txt ] || fail "--force left the old files"
}

case_current_folder_and_ancestors() {
  mkdir -p deep/er && table 2 20 > deep/er/summary.csv
  cd deep/er || return
  : > err
  before=$(contents ../.. | grep -v '/err ')
  for target in . .. ../.. "$PWD" "$PWD/" ./; do
    for force in "" --force; do
      run summary.csv -o "$target" $force > /dev/null 2> err
      [ $? == 2 ] || fail "-o $target $force was not refused"
      grep -q "cannot be the output folder: it \(is\|holds\) the current folder" err || fail "-o $target: $(cat err)"
    done
  done
  [ "$(contents ../.. | grep -v '/err ')" == "$before" ] || fail "a file changed"
}

case_table_inside_target() {
  mkdir -p data/deeper elsewhere && table 2 20 > data/deeper/summary.csv && ln -s "$PWD/data/deeper/summary.csv" elsewhere/t.csv
  before=$(contents data)
  for args in "-o data/deeper data/deeper/summary.csv" "-o data data/deeper/summary.csv" \
              "-o data/deeper elsewhere/t.csv" "-o elsewhere elsewhere/t.csv"; do
    # shellcheck disable=SC2086
    run $args --force > /dev/null 2> err
    [ $? == 2 ] || fail "$args was not refused"
    grep -q "cannot be the output folder: it holds the table" err || fail "$args: $(cat err)"
  done
  [ "$(contents data)" == "$before" ] || fail "the table's folder changed"
}

# Waits until a run's staging folder for `out` appears (the run is writing).
await_staging() {
  for _ in $(seq 1 1000); do
    [ "$(leftovers . out)" -gt 0 ] && return 0
    sleep 0.01
  done
  return 1
}

case_two_runs_at_once() {
  table 300 2000 > big.csv
  run big.csv -c c1 -c c2 -o alone > /dev/null
  start big.csv -o out  # the first, slow run (300 columns of pages)
  first=$!
  await_staging || fail "the first run never started writing"
  run big.csv -c c1 -c c2 -o out > /dev/null 2> err
  [ $? == 2 ] || fail "a second run at once did not fail"
  grep -q "another geoscreen run (process $first) is writing it" err || fail "message: $(cat err)"
  run big.csv -c c1 -c c2 -o out --wait 120 > /dev/null 2> err &
  waiting=$!
  wait $first || fail "the first run failed"
  wait $waiting || fail "the waiting run failed: $(cat err)"
  # The marker names the table by its whole path: the same for both runs.
  same_folder out alone || fail "the folder is not the waiting run whole"
  [ "$(leftovers . out)" == 0 ] || fail "a hidden folder was left"
}

# A kill at each step of the commit, with the exchange of names and
# without: the target is the old run whole or the new run whole (or, in
# the moment between the two renames without the exchange, not there),
# and the next run cleans up what the killed one left.
case_kill_at_each_commit_step() {
  table 4 50 > t.csv
  run t.csv -c c1 -o old > /dev/null && run t.csv -c c2 -o new > /dev/null && run t.csv -c c3 -o third > /dev/null
  for exchange in yes no; do
    for step in 1 2 3 4 5 6; do
      rm -rf out && cp -a old out
      if [ $exchange == yes ]; then
        GEOSCREEN_TEST_KILL_AT_STEP=$step "$geoscreen" -q t.csv -c c2 -o out > /dev/null 2>&1
      else
        GEOSCREEN_TEST_NO_EXCHANGE=1 GEOSCREEN_TEST_KILL_AT_STEP=$step "$geoscreen" -q t.csv -c c2 -o out > /dev/null 2>&1
      fi
      status=$?
      [ $status == 137 ] || fail "step $step (exchange $exchange): status $status, not killed"
      if [ -e out ]; then
        same_folder out old || same_folder out new || fail "step $step (exchange $exchange): a mix"
      elif [ $exchange == yes ] || [ $step != 3 ]; then
        fail "step $step (exchange $exchange): no target"
      fi
      run t.csv -c c3 -o out > /dev/null || fail "the run after step $step failed"
      same_folder out third || fail "after step $step the next run's folder is not whole"
      [ "$(leftovers . out)" == 0 ] || fail "step $step (exchange $exchange): a hidden folder was left"
    done
  done
}

case_signals_while_writing() {
  # With job control a background run is not made to ignore SIGINT.
  set -m
  table 300 2000 > big.csv
  table 2 20 > t.csv
  run t.csv -o old > /dev/null
  for signal in INT TERM HUP; do
    rm -rf out && cp -a old out
    start big.csv -o out
    pid=$!
    await_staging || fail "$signal: the run never started writing"
    kill -s $signal $pid
    wait $pid
    status=$?
    expected=$((128 + $(kill -l $signal)))
    [ $status == $expected ] || fail "$signal: status $status, not $expected"
    same_folder out old || fail "$signal: the target changed"
    [ "$(leftovers . out)" == 0 ] || fail "$signal: the staging folder was left"
  done
}

case_standard_output_cannot_be_written() {
  table 2 20 > t.csv
  run t.csv -o out > /dev/null
  cp -a out before
  run t.csv -c c1 -o out --format json > /dev/full 2> err
  [ $? == 2 ] || fail "/dev/full: not status 2"
  grep -q "^geoscreen: cannot write standard output: No space left on device$" err || fail "/dev/full: $(cat err)"
  same_folder out before || fail "/dev/full: the folder changed"
  run t.csv -c c1 -o out >&- 2> err
  [ $? == 2 ] || fail "closed standard output: not status 2"
  grep -q "cannot write standard output" err || fail "closed: $(cat err)"
  same_folder out before || fail "closed: the folder changed"
  "$geoscreen" --help > /dev/full 2> /dev/null
  [ $? == 2 ] || fail "--help to /dev/full: not status 2"
  run t.csv -o out2 --format json > json && python3 -c "import json,sys; json.load(open('json'))" \
    || fail "the JSON does not parse"
}

case_file_system_fills_up() {
  mkdir small
  if ! mount -t tmpfs -o size=600k tmpfs small 2> /dev/null; then
    echo "SKIP $case: cannot mount a tmpfs"
    return
  fi
  table 3 30 > t.csv
  table 40 300 > wide.csv
  run t.csv -o small/out --plots none > /dev/null || fail "the small run failed"
  cp -a small/out before
  run wide.csv -o small/out > /dev/null 2> err
  [ $? == 2 ] || fail "a full file system: not status 2"
  grep -q "No space left on device" err || fail "message: $(cat err)"
  same_folder small/out before || fail "the folder changed"
  [ "$(leftovers small out)" == 0 ] || fail "the staging folder was left"
  umount small
}

case_long_and_escaped_names() {
  long=$(printf 'x%.0s' $(seq 1 300))
  printf 'id,%s,Cu\033[31mred\n' "$long" > t.csv
  for i in $(seq 1 30); do echo "s$i,$i,$((i * i % 97))"; done >> t.csv
  echo "s31,7," >> t.csv
  run t.csv -o out > /dev/null || fail "a 300-byte name failed the run"
  [ -f "out/$(printf 'x%.0s' $(seq 1 100)).sorted.csv" ] || fail "the stem is not cut to 100 bytes: $(ls out)"
  "$geoscreen" t.csv -o out > stdout 2> err
  grep -q 'Cu\\x1b\[31mred: 1 missing value' err || fail "the name is not shown escaped: $(cat -v err)"
  if grep -q $'\033' err stdout; then fail "a raw escape reached the terminal"; fi
}

case_too_many_columns() {
  table 3000 3 > wide.csv
  run wide.csv > /dev/null 2> err
  [ $? == 2 ] || fail "3,000 columns: not status 2"
  grep -q "wide.csv: 3000 columns to analyse, more than 2000; --max-columns N allows more" err || fail "$(cat err)"
  [ ! -e wide-screen ] && [ ! -e .wide-screen.geoscreen.lock ] || fail "something was written"
  run wide.csv --max-columns 3000 --plots none > /dev/null || fail "--max-columns 3000 did not allow them"
  [ "$(find wide-screen -name '*.sorted.csv' | wc -l)" == 3000 ] || fail "not 3000 columns' files"
}

case_address_space_too_small() {
  if [ "$sanitized" == ON ]; then
    echo "SKIP $case: the sanitizer reserves more address space than any limit allows"
    return
  fi
  # 20 MB of table, which takes some 45 MB to screen; 20 MB of address
  # space beyond what the program and its libraries take to start cannot
  # hold it. (Without pages: the font library crashes when its memory runs
  # out.) The start's share is found by halving, as the libraries vary.
  table 20 200000 > big.csv
  local low=1000 high=2000000
  while [ $((high - low)) -gt 2000 ]; do
    local middle=$(((low + high) / 2))
    if (ulimit -v $middle; exec "$geoscreen" --version > /dev/null 2>&1); then high=$middle; else low=$middle; fi
  done
  (ulimit -v $((high + 20000)); exec "$geoscreen" -q big.csv -o out --plots none > /dev/null 2> err)
  status=$?
  [ $status == 2 ] || fail "status $status, not 2"
  grep -q "^geoscreen: not enough memory to \(read\|screen\) big.csv" err || fail "message: $(cat err)"
  [ ! -e out ] && [ "$(leftovers . out)" == 0 ] || fail "something was left"
}

# The report is written as its pages are drawn: 300 columns' pages held
# at once took some 450 MB; one column's at a time, the run stays small.
case_report_memory() {
  if [ "$sanitized" == ON ] || [ ! -x /usr/bin/time ]; then
    echo "SKIP $case: needs /usr/bin/time and a build without the sanitizer"
    return
  fi
  table 300 300 > wide.csv
  /usr/bin/time -f %M -o peak "$geoscreen" -q wide.csv --html --plots none > /dev/null || fail "the run failed"
  [ "$(tail -1 peak)" -lt 60000 ] || fail "peak memory $(tail -1 peak) KB, 60,000 at most"
}

cases=("$@")
[ ${#cases[@]} -gt 0 ] || mapfile -t cases < <(declare -F | awk '$3 ~ /^case_/ { sub(/^case_/, "", $3); print $3 }')
for case in "${cases[@]}"; do
  mkdir "$scratch/$case"
  (cd "$scratch/$case" && "case_$case") || failures=$((failures + 1))
  # A failure inside the subshell is counted there; its output says so.
done | tee "$scratch/log"
grep -q "^FAIL" "$scratch/log" && exit 1
exit 0
