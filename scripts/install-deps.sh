#!/usr/bin/env bash
# Installs what building, testing and the demo need, from Debian's packages. Safe to run again:
# it asks apt only for what is missing. With the argument "windows" it adds the cross build's.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache patch
    juce-modules-source            # JUCE 7.0.5 modules, its CMake package, and its build dependencies
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    python3 espeak-ng
    xvfb xauth openbox libx11-dev  # GUI tests and editor snapshots on a private virtual display
)

# scripts/install-deps.sh windows: also what the Windows cross build and its tests under Wine need.
if [ "${1:-}" = windows ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix   # the -posix thread-model compilers
        libz-mingw-w64-dev                                        # zlib for the target
        dpkg-dev                                                  # apt-get source (libpng, libjpeg)
        wine wine64
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
