#!/usr/bin/env bash
# Builds the package (without sanitizers) and runs the sample job end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel
exec "$BUILD_DIR/bin/sample_job" "$@"
