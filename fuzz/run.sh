#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer programs (clang, ASan/UBSan, every
# package library instrumented) and runs each for a given time.
#   fuzz/run.sh [seconds per target, default 120] [regex of target names]
# Environment: JOBS (targets run at once, default 2), BUILD_JOBS (compile
# jobs, default all cores), BUILD_DIR (default build-fuzz), OUT (default
# out/fuzz), NO_BUILD=1 (run what BUILD_DIR holds). Each target keeps its corpus in
# $OUT/corpus/<target> (started from the target's seeds) and writes
# crashing inputs to $OUT/crashes/<target>/; a table of executions and
# coverage is printed at the end and kept in $OUT/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_PER_TARGET=${1:-120}
FILTER=${2:-.}
JOBS=${JOBS:-2}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
OUT=${OUT:-$ROOT/out/fuzz}

if [ "${NO_BUILD:-0}" != 1 ]; then
bash scripts/setup.sh fuzz
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$ROOT
export CCACHE_NOHASHDIR=true

# -O1 and line tables only, as fuzzing builds usually are: quicker to build,
# and stack traces keep file and line.
CC=clang CXX=clang++ cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DVRDX_SANITIZE=ON -DVRDX_LIBFUZZER=ON -DVRDX_BENCH=OFF >/dev/null
if ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$BUILD_DIR/CMakeCache.txt"; then
  echo "run.sh: $BUILD_DIR was configured with another compiler; use a fresh BUILD_DIR" >&2
  exit 1
fi
cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}" --target fuzz_all
fi

mkdir -p "$OUT/corpus" "$OUT/crashes" "$OUT/logs"
targets=()
while read -r name seeds; do
  [ -n "$name" ] || continue
  [[ $name =~ $FILTER ]] || continue
  targets+=("$name")
  mkdir -p "$OUT/corpus/$name" "$OUT/crashes/$name"
  for s in $seeds; do
    cp -n "$s" "$OUT/corpus/$name/seed-$(basename "$s")" 2>/dev/null || true
  done
done <"$BUILD_DIR/fuzz_targets.txt"

run_one() {
  local name=$1
  "$BUILD_DIR/bin/$name" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -timeout=30 \
    -rss_limit_mb=3072 -artifact_prefix="$OUT/crashes/$name/" "$OUT/corpus/$name" \
    >"$OUT/logs/$name.log" 2>&1 || true
  echo "done: $name"
}
export -f run_one
export BUILD_DIR OUT SECONDS_PER_TARGET
echo "Fuzzing ${#targets[@]} targets for ${SECONDS_PER_TARGET}s each, $JOBS at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}'

{
  printf '%-36s %12s %8s %8s %8s %8s\n' target executions exec/s edges features crashes
  for name in "${targets[@]}"; do
    log="$OUT/logs/$name.log"
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
    crashes=$(find "$OUT/crashes/$name" -type f | wc -l)
    printf '%-36s %12s %8s %8s %8s %8s\n' "$name" "${execs:--}" "${rate:--}" "${edges:--}" "${features:--}" \
      "$crashes"
  done
} | tee "$OUT/summary.txt"
echo "Logs in $OUT/logs, corpora in $OUT/corpus, crashes in $OUT/crashes"
