#!/usr/bin/env bash
# The main job: sets up the machine (packages), builds the sample job and the
# modules it installs (no sanitizers, no tests, no benchmarks) and runs it.
# Its simulated machine is out/sample/root in the checkout, made afresh on
# each run and kept for inspection.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=true

BUILD_DIR=${BUILD_DIR:-build-release}
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRDX_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target sample_job

OUT=$PWD/out/sample
rm -rf "$OUT/root"
mkdir -p "$OUT/root"
PLATFORM_ROOT="$OUT/root" "$BUILD_DIR/bin/sample_job" "$@"
echo "Sample job output: $OUT"
