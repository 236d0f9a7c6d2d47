#!/usr/bin/env bash
# Sets up a fresh machine, builds the package and its tests with ASan/UBSan
# (clang; no benchmarks) and runs every test, then prints how long the build
# and the tests took.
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
started=$SECONDS
# clang compiles the sanitizer build about twice as fast as g++.
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRDX_SANITIZE=ON -DVRDX_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$jobs"
built=$SECONDS
ccache --show-stats 2>/dev/null | grep -iE 'hits|misses' || true
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$jobs" --timeout 600) || status=$?
tested=$SECONDS
echo "test.sh: build $((built - started)) s, tests $((tested - built)) s on $jobs cores"

# PGMON074 and the 32-bit VRDXLDCS, with the cross-bitness tests against
# this 64-bit tree.
status32=0
bash scripts/test32.sh "$BUILD_DIR" || status32=$?
echo "test.sh: 64-bit tree $((tested - started)) s, 32-bit tree $((SECONDS - tested)) s, in all $((SECONDS - started)) s"
if ((status || status32)); then
  exit 1
fi
