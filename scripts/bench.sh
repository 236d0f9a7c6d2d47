#!/usr/bin/env bash
# Builds the benchmarks in a release build (no sanitizers) and runs the print,
# plane, colour-conversion, JBIG and job-start benchmarks, then prints each
# figure beside Ghostscript's on the benchmark pages, timed in the same run
# by bench/pages/anchor_gs.sh (A4 at 600 dpi, one thread: the photo page
# through the plank device, the text page through bitcmyk).
#   bash scripts/bench.sh [regex of benchmark programs]
# Environment: BUILD_DIR (default build-bench), BUILD_JOBS (compile jobs,
# default all cores), OUT (default out/bench), PAGES (benchmark pages,
# default $OUT/pages). Each program's results are kept as $OUT/<program>.json
# and the table as $OUT/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
FILTER=${1:-.}
BUILD_DIR=${BUILD_DIR:-build-bench}
OUT=${OUT:-$ROOT/out/bench}
PAGES=${PAGES:-$OUT/pages}
ANCHOR=$ROOT/bench/pages/anchor_gs.sh
programs=(print_bench print_plane_bench colorconv_bench jbig_bench ccm_job_bench)

bash scripts/setup.sh bench
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$ROOT
export CCACHE_NOHASHDIR=true
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DVRDX_SANITIZE=OFF -DVRDX_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}" --target "${programs[@]}"

mkdir -p "$OUT" "$PAGES"
# Ghostscript on the pages, once for the table; the print and plane programs
# time it again themselves and report their pages against their own figures.
echo "Timing Ghostscript on the benchmark pages"
sh "$ANCHOR" "$PAGES" | tee "$OUT/gs.txt"

for program in "${programs[@]}"; do
  [[ $program =~ $FILTER ]] || continue
  echo "Running $program"
  args=(--benchmark_out="$OUT/$program.json" --benchmark_out_format=json)
  case $program in
    print_bench | print_plane_bench) args+=(--pages "$PAGES") ;;
  esac
  "$BUILD_DIR/bin/$program" "${args[@]}" | tee "$OUT/$program.log"
done

# One table: each benchmark's time per iteration, and Ghostscript's time on
# the page it is held against (its own measurement where the program took
# one, else the run above: text pages against the text page, everything
# else against the photo page).
python3 - "$OUT" "${programs[@]}" <<'EOF' | tee "$OUT/summary.txt"
import json, os, sys
out, programs = sys.argv[1], sys.argv[2:]
gs = {}
for line in open(os.path.join(out, "gs.txt")):
    name, seconds = line.split()
    gs[name] = float(seconds) * 1000
print("Ghostscript: " + ", ".join(f"{n} {v:.0f} ms" for n, v in sorted(gs.items())))
print(f"{'benchmark':58} {'ms':>10} {'gs ms':>9} {'ratio':>7}")
for program in programs:
    path = os.path.join(out, program + ".json")
    if not os.path.exists(path):
        continue
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        ms = b["real_time"] * scale
        anchor = b.get("gs_s", 0) * 1000
        if not anchor:
            anchor = gs.get("gs_bitcmyk_text" if "Text" in b["name"] else "gs_plank_photo", 0)
        ratio = f"{ms / anchor:7.2f}" if anchor else "      -"
        print(f"{program + '/' + b['name']:58} {ms:10.1f} {anchor:9.0f} {ratio}")
EOF
