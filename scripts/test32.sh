#!/usr/bin/env bash
# Builds the 32-bit tree (PGMON074.DLL, the 32-bit VRDXLDCS.DLL, the
# platform and stand-ins they run on, their tests; cmake/target32.cmake)
# without sanitizers, runs the monitor's and the loader's tests in it, and
# the cross-bitness tests, whose 64-bit peer comes from a 64-bit tree.
# Usage: scripts/test32.sh [64-bit build folder]   (default: $BUILD64_DIR or build-ci)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

bash scripts/setup.sh

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=true
mkdir -p "$CCACHE_DIR"

jobs=$(nproc)
BUILD_DIR=${BUILD32_DIR:-build-32}
BUILD64=${1:-${BUILD64_DIR:-build-ci}}
if [ ! -f "$BUILD64/CMakeCache.txt" ]; then
  echo "test32: no 64-bit tree in $BUILD64 (configure or build it first, e.g. scripts/test.sh)" >&2
  exit 1
fi
BUILD64=$(cd "$BUILD64" && pwd)

# The cross-bitness tests' 64-bit peer: already built by a full 64-bit build.
cmake --build "$BUILD64" --parallel "$jobs" --target crossbit_peer64

# clang builds the tree in about half the time g++ takes.
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVRDX_TARGET32=ON -DVRDX_BIN64="$BUILD64/bin"
cmake --build "$BUILD_DIR" --parallel "$jobs" --target monitor_tests sensorload_tests crossbit_tests
built=$SECONDS

# The peer runs under the 64-bit tree's sanitizers; its exit is what the
# tests look at, not leaks of a helper program.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cd "$BUILD_DIR"
status=0
ctest -L '^(monitor|sensorload|crossbit)$' --output-on-failure --parallel "$jobs" --timeout 600 || status=$?
echo "test32: build $((built - start)) s, tests $((SECONDS - built)) s, total $((SECONDS - start)) s"
exit $status
