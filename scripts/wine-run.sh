#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a prefix of its own (created on first use).
# Usage: wine-run.sh PREFIX PROGRAM.exe [arguments...]   (the cross build's test emulator)
set -euo pipefail
prefix=$1; shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers, no desktop: nothing of ours needs them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.headless" ]; then
    mkdir -p "$prefix"
    # Several tests may start at once on a fresh prefix: one of them sets it up. Windows (JUCE's
    # message window, editors) go to Wine's null display driver: no X server is needed. The
    # server that booted the prefix ends first, so that every program meets that driver.
    flock -o "$prefix/.setup.lock" sh -c '[ -f "$WINEPREFIX/.headless" ] || {
        wineboot --init >/dev/null 2>&1 &&
        wine reg add "HKCU\Software\Wine\Drivers" /v Graphics /d null /f >/dev/null 2>&1 &&
        wineserver -w && touch "$WINEPREFIX/.headless"; }'
fi
# One server for the prefix, started by one program at a time (clients starting it together
# can fail) and kept a while after the last program so that a test run does not restart it. The
# session's own services start with it here, on no terminal or pipe of ours: they live as long
# as the server, and a test whose output pipe they held would never be seen to end.
flock -o "$prefix/.server.lock" sh -c 'wineserver -p10 || exit 0; wine cmd /c exit' </dev/null >/dev/null 2>&1 || true
exec wine "$@"
