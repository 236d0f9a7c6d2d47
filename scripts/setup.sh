#!/usr/bin/env bash
# Sets up a fresh Debian machine for building and testing the package:
# installs the missing packages and a decimal-comma locale. Safe to run again.
# Usage: scripts/setup.sh [bench] [fuzz]
#   bench: also Ghostscript, which the benchmarks time on the same pages
#          (scripts/bench.sh passes it; the tests and the main job need none)
#   fuzz:  kept for older callers; clang, which the tests and the libFuzzer
#          build use, is always installed
# The 32-bit tree (scripts/test32.sh) needs the i386 libraries and, on a
# kernel that runs no 32-bit programs itself, the user-mode emulator.
set -euo pipefail

packages=(cmake ninja-build g++ ccache googletest libgtest-dev libgmock-dev libbenchmark-dev
          liblcms2-dev liblcms2-utils pkg-config icc-profiles-free colord-data locales
          libelf-dev libfreetype-dev fonts-dejavu-core fonts-liberation2 libpng-dev nlohmann-json3-dev libjbig-dev
          libsnmp-dev snmpd g++-multilib qemu-user clang libclang-rt-14-dev)
for arg in "$@"; do
  case $arg in
    bench) packages+=(ghostscript) ;;
    fuzz) ;;
    *) echo "usage: scripts/setup.sh [bench] [fuzz]" >&2; exit 2 ;;
  esac
done
# i386 builds beside the 64-bit ones; net-snmp has no i386 -dev package that
# installs beside the 64-bit one, so its run-time library with the shared
# headers (which include OpenSSL's, hence its i386 -dev package).
packages_i386=(libelf-dev zlib1g-dev libfreetype-dev libgtest-dev libgmock-dev libsnmp40 libssl-dev)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

updated=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  $SUDO apt-get update -qq
  updated=1
fi

# With an i386 instance beside it, a package is named with its architecture.
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || dpkg -s "$p:$native" >/dev/null 2>&1 || missing+=("$p")
done
for p in "${packages_i386[@]}"; do
  dpkg -s "$p:i386" >/dev/null 2>&1 || missing+=("$p:i386")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  ((updated)) || $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# A kernel without 32-bit emulation (ia32_emulation off) runs i386 programs
# through qemu-i386, registered with binfmt_misc: F keeps the emulator open
# for every mount namespace, P hands programs their own argv[0] (the
# platform's processes get their command line there).
probe32=$(mktemp -d)
echo 'int main(void){return 0;}' > "$probe32/p.c"
binfmt=/proc/sys/fs/binfmt_misc
if gcc -m32 "$probe32/p.c" -o "$probe32/p" 2>/dev/null; then
  if [ -e "$binfmt/qemu-i386" ] || ! "$probe32/p" 2>/dev/null; then
    [ -e "$binfmt/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$binfmt"
    if [ -e "$binfmt/qemu-i386" ] && ! grep -qx 'flags: PF' "$binfmt/qemu-i386"; then
      echo -1 | $SUDO tee "$binfmt/qemu-i386" >/dev/null
    fi
    if [ ! -e "$binfmt/qemu-i386" ]; then
      echo "setup: running i386 programs through qemu-i386"
      printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:PF' |
        $SUDO tee "$binfmt/register" >/dev/null
    fi
  fi
  "$probe32/p" || { echo "setup: i386 programs do not run" >&2; exit 1; }
fi
rm -rf "$probe32"

# The number parsers are tested under a locale whose decimal mark is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
