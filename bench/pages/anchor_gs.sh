#!/bin/sh
# anchor_gs.sh OUTDIR: makes the benchmark pages in OUTDIR and times
# Ghostscript on their PostScript twins at 600 dpi on one thread, output to
# /dev/null: the figures the package's print benchmarks are held against.
#   photo page: -sDEVICE=plank   (planar 1-bit CMYK, fast halftoning)
#   text page:  -sDEVICE=bitcmyk (1-bit CMYK)
# Prints one "name seconds" line per page: the median of 5 runs after a
# warm-up run. Ghostscript comes from scripts/setup.sh (package ghostscript).
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp/vrdx-bench-pages}
sh "$here/make_pages.sh" "$out"
if ! command -v gs >/dev/null; then
  echo "anchor_gs.sh: Ghostscript (gs) is not installed; run: bash scripts/setup.sh bench" >&2
  exit 2
fi
G="gs -q -dSAFER -dBATCH -dNOPAUSE -r600"

median() { sort -n | sed -n 3p; }

# run NAME COMMAND...: the median wall time of COMMAND in seconds.
run() {
  name=$1
  shift
  "$@" >/dev/null 2>&1
  for i in 1 2 3 4 5; do
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s%N)
    awk -v d=$((e - s)) 'BEGIN { printf "%.3f\n", d / 1e9 }'
  done | median | sed "s/^/$name /"
}

run gs_plank_photo $G -sDEVICE=plank -o /dev/null "$out/photo.ps"
run gs_bitcmyk_text $G -sDEVICE=bitcmyk -o /dev/null "$out/text.ps"
