#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with mingw-w64 and, with --test, runs the Windows tests under Wine
# (headless, in a prefix of its own inside the build tree).
#
#   scripts/build-windows.sh           build
#   scripts/build-windows.sh --test    build, then run the tests under Wine
#
# The build tree is $KESTROVA_BUILD_ROOT/windows (default: build/windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KESTROVA_BUILD_ROOT:-$root/build}/windows
run_tests=0
case "${1:-}" in
    "") ;;
    --test) run_tests=1 ;;
    *) sed -n '5,6p' "$0" | sed 's/^# *//' >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" windows

mkdir -p "$out"
prefix=$out/wine
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

echo "== Windows: plain libraries and their tests"
cmake -S "$root" -B "$out/plain" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DKESTROVA_PLAIN_ONLY=ON -DKESTROVA_BUILD_BENCHMARKS=OFF \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/scripts/wine-run.sh;$prefix" >/dev/null
# Our own wineserver (this prefix's) ends with the script, whatever happens.
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true' EXIT
cmake --build "$out/plain" -j "$(nproc)"

if [ "$run_tests" -eq 1 ]; then
    ctest --test-dir "$out/plain" -j "$(nproc)" --output-on-failure
fi
