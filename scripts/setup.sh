#!/usr/bin/env bash
# Sets up a fresh Debian machine for building and testing the package:
# installs the missing packages and a decimal-comma locale. Safe to run again.
# Usage: scripts/setup.sh [fuzz]   (fuzz adds clang for the libFuzzer build)
set -euo pipefail

packages=(cmake ninja-build g++ ccache googletest libgtest-dev libgmock-dev libbenchmark-dev
          liblcms2-dev liblcms2-utils pkg-config icc-profiles-free colord-data locales
          libelf-dev libfreetype-dev fonts-dejavu-core fonts-liberation2 libpng-dev nlohmann-json3-dev libjbig-dev
          libsnmp-dev snmpd)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang)
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The number parsers are tested under a locale whose decimal mark is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
