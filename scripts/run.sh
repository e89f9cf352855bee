#!/usr/bin/env bash
# Sets up the machine, builds Orvani and its rendering server and starts Orvani; arguments go to
# the program (NAME=VALUE tool types such as WRPSERVER=http://host:port, and a URL to load).
# Without WRPSERVER= Orvani runs on the bundled orvani-render (see scripts/start.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orvani orvani-render
exec scripts/start.sh "$@"
