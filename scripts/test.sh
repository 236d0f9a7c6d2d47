#!/usr/bin/env bash
# Sets up a fresh machine, builds the package and its tests with ASan/UBSan
# (no benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The compiler cache lives outside the checkout; paths are hashed relative
# to the checkout so that other clones share its entries.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=true
mkdir -p "$CCACHE_DIR"

jobs=$(nproc)
BUILD_DIR=${BUILD_DIR:-build-ci}
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRDX_SANITIZE=ON -DVRDX_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$jobs"
ccache --show-stats 2>/dev/null | grep -iE 'hits|misses' || true
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$jobs" --timeout 600
