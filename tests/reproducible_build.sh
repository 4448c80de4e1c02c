#!/usr/bin/env bash
# Two release builds of the same source in different folders must give the same executables:
# no build path or time may reach them.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tree in "$work/a" "$work/second build/of the same source"; do
  mkdir -p "$tree"
  tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
  (cd "$tree" && cmake --workflow --preset release >/dev/null)
done
for program in modpeek modpeek-scan; do
  cmp "$work/a/build/release/$program" "$work/second build/of the same source/build/release/$program" ||
    { echo "reproducible build: $program differs between two folders" >&2; exit 1; }
done
echo "reproducible build: the same bytes from two folders"
