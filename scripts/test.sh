#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with ASan/UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ ccache googletest libgtest-dev libgmock-dev libbenchmark-dev
          liblcms2-dev pkg-config icc-profiles-free colord-data locales
          libelf-dev libfreetype-dev fonts-dejavu-core libpng-dev nlohmann-json3-dev libjbig-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build-ci}
cmake -G Ninja -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRDX_SANITIZE=ON
cmake --build "$BUILD_DIR" --parallel
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
