#!/usr/bin/env bash
# Whole-process decoding time of IFF ILBM page pictures (1280x16384): netpbm's ilbmtoppm against
# orvani-picturedecode, both writing the picture as PPM to /dev/null, for the files ppmtoilbm
# writes in 6 and 8 planes, 24-bit, HAM6 and HAM8 (ByteRun1) from the synthetic page, and in 8
# planes (256 colours from libimagequant), 24-bit and HAM8 from the real rendered page
# (tests/data/pages). Checks first that both give the
# same pixels. Uses hyperfine when present, else a loop with `time`.
#   bench/ilbm_vs_netpbm.sh [build dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target picture_bench orvani-picturedecode >/dev/null
bench="$build/bench/picture_bench"
ours="$build/tools/picturedecode/orvani-picturedecode"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Writing the test files in $work"
"$bench" --write_page_ppm="$work/page.ppm"
"$bench" --write_page_ppm="$work/page64.ppm" --colour_bits=6
"$bench" --write_page_ppm="$work/page256.ppm" --colour_bits=8
ppmtoilbm -quiet -mp 6 -fp 6 "$work/page64.ppm" >"$work/planes6.iff"
ppmtoilbm -quiet -mp 8 -fp 8 "$work/page256.ppm" >"$work/planes8.iff"
ppmtoilbm -quiet -24force "$work/page.ppm" >"$work/deep24.iff"
ppmtoilbm -quiet -ham6 "$work/page.ppm" >"$work/ham6.iff"
ppmtoilbm -quiet -ham8 "$work/page.ppm" >"$work/ham8.iff"
"$bench" --write_page_ppm="$work/rendered.ppm" --rendered
"$bench" --write_page_ppm="$work/rendered256.ppm" --rendered --colour_bits=8
ppmtoilbm -quiet -mp 8 -fp 8 "$work/rendered256.ppm" >"$work/rendered_planes8.iff"
ppmtoilbm -quiet -24force "$work/rendered.ppm" >"$work/rendered_deep24.iff"
ppmtoilbm -quiet -ham8 "$work/rendered.ppm" >"$work/rendered_ham8.iff"

for name in planes6 planes8 deep24 ham6 ham8 rendered_planes8 rendered_deep24 rendered_ham8; do
  file="$work/$name.iff"
  ilbmtoppm -quiet "$file" >"$work/netpbm.ppm"
  "$ours" --ppm "$file" >"$work/ours.ppm"
  if ! cmp -s "$work/netpbm.ppm" "$work/ours.ppm"; then
    echo "$name: the pixels differ from ilbmtoppm's" >&2
    exit 1
  fi
  echo
  echo "== $name ($(stat -c %s "$file") bytes)"
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 1 --runs 10 --style basic \
      "ilbmtoppm -quiet $file" "$ours --ppm $file" "$ours $file" 2>&1 | grep -E "Time|faster|Benchmark"
  else
    for command in "ilbmtoppm -quiet $file" "$ours --ppm $file" "$ours $file"; do
      echo "$command"
      time (for _ in 1 2 3 4 5; do $command >/dev/null; done)
    done
  fi
done
