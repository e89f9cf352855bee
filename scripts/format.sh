#!/usr/bin/env bash
# Formats every C++ file of the tree with the repository's .clang-format, or with --check lists the
# files that differ from it and exits 1. The generated tables are left as their generators write
# them (their tests compare them byte for byte).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' \
  'tools/*.h' 'bench/*.cpp' 'bench/*.h' |
  grep -v -e '^src/platform/pictures/artwork_data.cpp$' -e '^src/protocol/htmlentities_table.cpp$' \
    -e '^tests/data/')
if [ "${1:-}" = "--check" ]; then
  status=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
      echo "$f"
      status=1
    fi
  done
  exit $status
fi
clang-format -i "${files[@]}"
