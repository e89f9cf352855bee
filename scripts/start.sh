#!/usr/bin/env bash
# Starts Orvani on an already built tree; arguments go to the program. Without a WRPSERVER=
# argument it first starts the bundled rendering server, orvani-render, on a free loopback port,
# points Orvani at it with the shipped start page, and stops the server when Orvani ends.
# ORVANI_EXE and ORVANI_RENDER_EXE name the programs (default: the ones in the build drawer,
# ORVANI_BUILD_DIR or build/). A configured build drawer that lacks one of the programs the README
# names (orvani-rx and the two hand-off adapters among them) gets it built first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANI_BUILD_DIR:-$root/build}"
orvani="${ORVANI_EXE:-$build/src/orvani}"
render="${ORVANI_RENDER_EXE:-$build/src/render/orvani-render}"

source "$root/scripts/programs.sh"
mapfile -t missing < <(orvani_missing_targets "$build")
if [ "${#missing[@]}" -gt 0 ] && [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" -j "$(nproc)" --target "${missing[@]}"
fi

for arg in "$@"; do
  if [[ "$arg" == WRPSERVER=* ]]; then
    exec "$orvani" "$@"
  fi
done

log="$(mktemp "${TMPDIR:-/tmp}/orvani-render-XXXXXX.log")"
"$render" --port 0 --start-page "$root/share/startpage/index.html" > >(tee "$log") 2>&1 &
render_pid=$!
stop_render() {
  kill "$render_pid" 2>/dev/null || true
  wait "$render_pid" 2>/dev/null || true
  rm -f "$log"
}
trap stop_render EXIT
trap 'exit 130' INT TERM

base=""
for _ in $(seq 1 600); do
  base="$(sed -n 's/^orvani-render listening on //p' "$log")"
  [ -n "$base" ] && break
  if ! kill -0 "$render_pid" 2>/dev/null; then
    echo "orvani-render did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$base" ]; then
  echo "orvani-render did not report its address" >&2
  exit 1
fi

# The start page unless the arguments name a page to load.
start=("$base/start/")
for arg in "$@"; do
  if [[ "$arg" == http* ]]; then
    start=()
  fi
done
"$orvani" "WRPSERVER=$base" "$@" "${start[@]}"
