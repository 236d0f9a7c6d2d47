#!/bin/sh
# make_pages.sh OUTDIR: makes the two benchmark pages in OUTDIR (text.json,
# photo.json and their PostScript twins text.ps, photo.ps) with the photo
# they draw (photo.ppm, A4 at 300 dpi). The generator and the photo are made
# once and kept; the pages are written afresh. Needs a C compiler and python3.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: make_pages.sh OUTDIR}
mkdir -p "$out"
[ -x "$out/gen_photo" ] || gcc -O2 -o "$out/gen_photo" "$here/gen_photo.c" -lm
[ -f "$out/photo.ppm" ] || "$out/gen_photo" 2480 3508 "$out/photo.ppm"
python3 "$here/mk_pages.py" "$out"
