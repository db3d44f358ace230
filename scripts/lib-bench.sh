# Sourced by the benchmark scripts, once $root is set: the build folder
# (their first argument), the program, the peers and the rounds they all
# take, and the checks and the scratch folder they all start with.
# bench_start NAME TOOL... fails with a message naming NAME when a tool or
# the peers are missing, then leaves the shell in a new scratch folder that
# is removed on exit.
build=$(cd "${1:-build}" && pwd)
geoscreen=$build/geoscreen/geoscreen
peers=${PEERS:-$root/../shared/peers}
rounds=${ROUNDS:-3}

bench_start() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
  done
  [ -f "$peers/gen_screen_table.py" ] && [ -f "$peers/screen.R" ] ||
    { echo "$name: the peers are not in $peers (set PEERS)" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}
