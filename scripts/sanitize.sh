#!/usr/bin/env bash
# Builds the toolkit-free core and the rendering server with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs their tests (the core's units, and the server's units and its
# end-to-end tests on real Chromium, about 40 s: the threaded DevTools connection and the client
# tabs among them), then runs every libFuzzer target for a bounded time: FUZZ_SECONDS each (default 20),
# and FUZZ_LARGE_SECONDS (default 30) for the readers of the server's HTML answer and of pictures,
# which get inputs of up to 1 MiB and a memory limit, so that an answer that makes a reader take
# memory or time out of proportion to its size is found. The HTML reader is held to 1 GiB (ASan and
# libFuzzer take a few hundred MiB of it themselves).
#
# The corpus each fuzzer grows is kept between runs in ORVANI_FUZZ_CORPUS (default
# ~/.cache/orvani/fuzz-corpus, outside the work tree, so that a fresh clone on the same machine
# goes on from it); the seeds in tests/fuzz/seeds/<name>/ are read every time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
seconds=${FUZZ_SECONDS:-20}
large_seconds=${FUZZ_LARGE_SECONDS:-30}
corpus_root=${ORVANI_FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvani/fuzz-corpus}
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANI_CORE_ONLY=ON -DORVANI_SANITIZE=ON -DORVANI_FUZZ=ON -DORVANI_BENCH=OFF
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs" -L 'core|render' --timeout 300

# Options of the fuzzers whose inputs are large: the HTML answer reader must stay linear (a few
# MiB for a 1 MiB answer); the picture loaders may fill one picture at the pixel limit (1 GiB).
large_options() {
  case "$1" in
    wrphtml_fuzz) echo "-max_len=1048576 -len_control=0 -rss_limit_mb=1024" ;;
    ilbm_fuzz) echo "-max_len=1048576 -len_control=0 -rss_limit_mb=3072" ;;
  esac
}

for fuzzer in build-san/tests/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$corpus_root/$name
  if ! mkdir -p "$corpus" 2>/dev/null; then
    corpus=build-san/corpus/$name # no writable cache: this run's corpus only
    mkdir -p "$corpus"
  fi
  seeds=tests/fuzz/seeds/$name
  options=$(large_options "$name")
  time=$seconds
  [ -n "$options" ] && time=$large_seconds
  echo "Fuzzing $name for ${time}s${seeds:+ with seeds}${options:+ ($options)}"
  # shellcheck disable=SC2086 # the options are separate words
  if [ -d "$seeds" ]; then
    "$fuzzer" -max_total_time="$time" -print_final_stats=0 $options "$corpus" "$seeds" 2>&1 | tail -n 3
  else
    "$fuzzer" -max_total_time="$time" -print_final_stats=0 $options "$corpus" 2>&1 | tail -n 3
  fi
done
