#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a prefix of its own (created on first use).
# Usage: wine-run.sh PREFIX PROGRAM.exe [arguments...]   (the cross build's test emulator)
set -euo pipefail
prefix=$1; shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers, no desktop: nothing of ours needs them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.ready" ]; then
    mkdir -p "$prefix"
    # Several tests may start at once on a fresh prefix: one of them sets it up.
    flock "$prefix/.setup.lock" sh -c '[ -f "$WINEPREFIX/.ready" ] || { wineboot --init >/dev/null 2>&1 && touch "$WINEPREFIX/.ready"; }'
fi
exec wine "$@"
