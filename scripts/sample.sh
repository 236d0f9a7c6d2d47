#!/usr/bin/env bash
# The main job: sets up the machine (packages), builds the sample job and the
# modules it installs (no sanitizers, no tests, no benchmarks), makes the two
# benchmark pages (a text page and a photo page) and prints them end to end:
# the page player draws them through client GDI onto a "Kalto-C Color 1"
# printer, the rendering driver writes the PJL + Kalto-C job, the spooler
# sends it through the language monitor and the port monitor stand-in to a
# simulated printer, and the job reader turns what the printer received
# back into plane pictures and a colour preview. The summary shows the
# printer status the monitor published while printing. Last, the printer's
# document and device property sheets are opened headless and each page is
# written as a picture.
# Its simulated machine is out/sample/root in the checkout, made afresh on
# each run and kept for inspection; pictures and jobs go to out/sample/.
# The benchmark pages come from bench/pages/ (made in out/sample/pages).
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bash scripts/sample.sh [PAGE.json...]
Builds the sample job (build-release), prints the two benchmark pages and
any further page descriptions given (format: bench/pages/mk_pages.py) on a
simulated "Kalto-C Color 1" printer, and writes what the printer received
as pictures to out/sample/, with pictures of the property sheets in
out/sample/sheets/. BUILD_DIR names another build folder.
EOF
}

# Page files as given, made absolute before the move to the checkout.
extra_pages=()
for arg in "$@"; do
  case $arg in
    -h | --help)
      usage
      exit 0
      ;;
    -*)
      echo "sample.sh: unknown option $arg" >&2
      usage >&2
      exit 2
      ;;
  esac
  if [ ! -f "$arg" ]; then
    echo "sample.sh: $arg: no such page file" >&2
    exit 2
  fi
  extra_pages+=("$(realpath "$arg")")
done
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=true

BUILD_DIR=${BUILD_DIR:-build-release}
echo "== building the sample job and the modules it installs"
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRDX_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target sample_job sheetshot

OUT=$PWD/out/sample
PAGES=$OUT/pages
echo "== making the benchmark pages in $PAGES"
sh bench/pages/make_pages.sh "$PAGES" >/dev/null

echo "== printing"
rm -rf "$OUT/root"
mkdir -p "$OUT/root"
PLATFORM_ROOT="$OUT/root" "$BUILD_DIR/bin/sample_job" --out "$OUT" "$PAGES/text.json" "$PAGES/photo.json" \
  ${extra_pages[@]+"${extra_pages[@]}"}
echo "== pictures of the printer's property sheets in $OUT/sheets"
rm -rf "$OUT/sheets"
mkdir -p "$OUT/sheets/document" "$OUT/sheets/device"
PLATFORM_ROOT="$OUT/root" "$BUILD_DIR/bin/sheetshot" --printer "Kalto-C Color 1" --out "$OUT/sheets/document" \
  --all-faces --strict
PLATFORM_ROOT="$OUT/root" "$BUILD_DIR/bin/sheetshot" --printer "Kalto-C Color 1" --out "$OUT/sheets/device" \
  --device --all-faces --strict
echo "Sample job output: $OUT"
