#!/bin/sh
# Renders a manual page as man(1) shows it on a terminal, with the
# formatter's warnings turned on (the way lintian renders it); fails when
# the page renders empty or anything is said on standard error.
set -u
page=$1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 "$page" >"$out" 2>"$err"
status=$?
if [ $status -ne 0 ] || [ -s "$err" ] || ! grep -q NAME "$out"; then
  echo "$page: man exited with $status" >&2
  cat "$err" >&2
  exit 1
fi
