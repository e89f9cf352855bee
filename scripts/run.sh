#!/usr/bin/env bash
# Sets up the machine, builds Orvani, its rendering server and the companion programs (orvani-rx,
# orvani-kinevo, orvani-terravue) and starts Orvani; arguments go to the program (NAME=VALUE tool types such as WRPSERVER=http://host:port, and a URL to load).
# Without WRPSERVER= Orvani runs on the bundled orvani-render (see scripts/start.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
source scripts/programs.sh
mapfile -t targets < <(orvani_program_targets)
cmake --build build -j "$(nproc)" --target "${targets[@]}"
exec scripts/start.sh "$@"
