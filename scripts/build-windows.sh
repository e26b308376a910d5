#!/usr/bin/env bash
# Cross-builds the four plug-ins for 64-bit Windows with mingw-w64 and, with --test, runs the
# Windows tests under Wine (headless, in a prefix of its own inside the build tree).
#
#   scripts/build-windows.sh           build; the bundles end up in BUILD/windows/bundles
#   scripts/build-windows.sh --test    build, then run the tests under Wine
#
# BUILD is $KESTROVA_BUILD_ROOT (default: build). Debian's JUCE has none of its bundled image and
# compression code: zlib comes from libz-mingw-w64-dev, libpng and libjpeg are cross-built from
# Debian's source packages once and kept in BUILD/windows/deps. Their sources come from the mirrors
# the machine's package sources name, through an apt configuration of our own in
# BUILD/windows/deps/apt: the system's package configuration and index stay as they are.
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

toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Paths below the checkout hash as relative ones, so that another clone of it hits the same cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

# fetch_sources APT RELEASE DIR PACKAGE...: unpacks the packages' sources into DIR, fetched with an
# apt configuration of our own in APT: deb-src twins of the machine's deb entries for RELEASE and
# its -updates and -security suites (the same mirrors, components and keyrings), with their index,
# cache and lock in APT and without the update hooks (those act on the system's caches). The
# system's package configuration is only read.
# shellcheck disable=SC2016  # the awk programs are in single quotes
fetch_sources() {
    local apt=$1 release=$2 dir=$3 list parts
    shift 3
    eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    # One-line entries keep their options ([signed-by=…] and the like) as they stand.
    local one_line='
        { sub(/#.*/, ""); sub(/[ \t]+$/, "") }
        $1 != "deb" { next }
        {
            rest = substr($0, index($0, "deb") + 3); options = ""
            if (match(rest, /^[ \t]*\[[^]]*\]/)) { options = substr(rest, RSTART, RLENGTH) " "; rest = substr(rest, RSTART + RLENGTH) }
            sub(/^[ \t]+/, "", options); sub(/^[ \t]+/, "", rest)
            n = split(rest, word, /[ \t]+/)
            if (n >= 2 && wanted(word[2])) print "deb-src " options rest
        }'
    # deb822 stanzas keep every field but their types and suites, a key written inline included.
    local deb822='
        function flush(   i, n, word, suites) {
            n = split(types, word)
            for (i = 1; i <= n && word[i] != "deb"; i++) {}
            if (i <= n && enabled) {
                n = split(suitelist, word)
                for (i = 1; i <= n; i++) if (wanted(word[i])) suites = suites " " word[i]
                if (suites != "") printf "Types: deb-src\nSuites:%s\n%s\n", suites, rest
            }
            types = ""; suitelist = ""; rest = ""; enabled = 1; field = ""
        }
        BEGIN { enabled = 1 }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ {
            if (field == "types") types = types " " $0
            else if (field == "suites") suitelist = suitelist " " $0
            else if (field != "enabled") rest = rest $0 "\n"
            next
        }
        {
            field = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
            if (field == "types") types = value
            else if (field == "suites") suitelist = value
            else if (field == "enabled") enabled = tolower(value) !~ /^[ \t]*(no|false|off|without|disable)[ \t]*$/
            else rest = rest $0 "\n"
        }
        END { flush() }'
    local wanted='function wanted(suite) { return suite == release || suite == release "-updates" || suite == release "-security" }'
    local file
    : >"$apt/sources.list"; : >"$apt/sources.list.d/machine.sources"
    # As apt reads them: the main list, then the parts folder's *.list and *.sources, each by its
    # file name's ending.
    for file in "$list" "$parts"/*.list "$parts"/*.sources; do
        [ -f "$file" ] || continue
        case $file in
            *.sources) awk -v release="$release" "$wanted $deb822" "$file" >>"$apt/sources.list.d/machine.sources" ;;
            *) awk -v release="$release" "$wanted $one_line" "$file" >>"$apt/sources.list" ;;
        esac
    done
    if [ ! -s "$apt/sources.list" ] && [ ! -s "$apt/sources.list.d/machine.sources" ]; then
        echo "build-windows: the machine's package sources have no deb entry for $release to fetch sources from" >&2
        exit 1
    fi
    # -o sets an item but cannot empty a list: the hooks are cleared by a configuration file.
    printf '#clear APT::Update::Pre-Invoke;\n#clear APT::Update::Post-Invoke;\n#clear APT::Update::Post-Invoke-Success;\n' >"$apt/apt.conf"
    local own=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
               -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -c "$apt/apt.conf")
    if ! { apt-get "${own[@]}" update -qq && (cd "$dir" && apt-get "${own[@]}" source -qq "$@"); } >"$apt/log" 2>&1; then
        cat "$apt/log" >&2
        echo "build-windows: apt could not fetch the sources of $* from the machine's mirrors (its output is above)" >&2
        exit 1
    fi
}

# libpng and libjpeg for the target, from the sources of the packages this machine runs.
deps=$out/deps
libs=$deps/prefix
if [ ! -f "$libs/.complete" ]; then
    echo "== Windows: libpng and libjpeg from Debian's sources"
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    rm -rf "$deps"
    mkdir -p "$deps/src"
    fetch_sources "$deps/apt" "$codename" "$deps/src" "libpng1.6/$codename" "libjpeg-turbo/$codename"
    png_src=$(find "$deps/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
    jpeg_src=$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    [ -n "$png_src" ] && [ -n "$jpeg_src" ] || { echo "build-windows: apt-get source gave no libpng or libjpeg-turbo" >&2; exit 1; }

    cmake -S "$png_src" -B "$deps/png" -G Ninja "${launcher[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$libs" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
    cmake --build "$deps/png" -j "$jobs" >/dev/null
    cmake --install "$deps/png" >/dev/null

    cmake -S "$jpeg_src" -B "$deps/jpeg" -G Ninja "${launcher[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$libs" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
    cmake --build "$deps/jpeg" -j "$jobs" --target jpeg-static >/dev/null
    install -m 644 "$deps/jpeg/libjpeg.a" "$libs/lib/"
    install -m 644 "$jpeg_src"/{jpeglib.h,jerror.h,jmorecfg.h,jpegint.h} "$deps/jpeg/jconfig.h" "$libs/include/"
    # JUCE includes jpeglib.h (with jpegint.h) inside a namespace of its own and names that
    # namespace's boolean; jconfig.h leaves the type out when a Windows header declared one
    # globally first. Declare it always: the same unsigned char either way.
    perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)\n#endif/$1/' "$libs/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$libs/include/jconfig.h" && ! grep -q __RPCNDR_H__ "$libs/include/jconfig.h" \
        || { echo "build-windows: jconfig.h has no boolean to declare" >&2; exit 1; }
    touch "$libs/.complete"
fi

prefix=$out/wine
# Our own wineserver (this prefix's) ends with the script, whatever happens, and is waited for:
# a program started while it is still going down would start the session's services itself.
trap '"$root/scripts/wine-run.sh" --stop "$prefix"' EXIT

echo "== Windows: build-time tools for the build machine"
# The artwork generator draws at build time, so it must run here: a native build of it.
cmake -S "$root" -B "$out/native-tools" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$out/native-tools" -j "$jobs" --target kestrova_artwork

echo "== Windows: cross build"
# JUCE's CMake package is the build machine's: its juceaide runs natively.
cmake -S "$root" -B "$out" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_BENCHMARKS=OFF \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")" \
    -DKESTROVA_WINDOWS_LIBS="$libs" \
    -DKESTROVA_NATIVE_ARTWORK="$out/native-tools/tools/artwork/kestrova_artwork" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/scripts/wine-run.sh;$prefix" >/dev/null
cmake --build "$out" -j "$jobs"

rm -rf "$out/bundles"
mkdir -p "$out/bundles"
cp -r "$out"/*/*_artefacts/Release/VST3/*.vst3 "$out/bundles/"
echo "Windows bundles: $out/bundles"

if [ "$run_tests" -eq 1 ]; then
    ctest --test-dir "$out" -j "$jobs" --output-on-failure
fi
