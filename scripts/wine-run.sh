#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own (created on first use): headless, or
# with --display on the X display in DISPLAY (a prefix used so is never used headless).
# Usage: wine-run.sh [--display] PREFIX PROGRAM.exe [arguments...]   (the cross build's test emulator)
#        wine-run.sh --stop PREFIX              (ends the prefix's server and waits for it)
set -euo pipefail
if [ "${1:-}" = --stop ]; then
    export WINEPREFIX=$2
    [ -d "$WINEPREFIX" ] || exit 0
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    exit 0
fi
display=0
[ "${1:-}" = --display ] && { display=1; shift; }
prefix=$1; shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers, no desktop: nothing of ours needs them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ "$display" -eq 1 ]; then
    [ -n "${DISPLAY:-}" ] || { echo "wine-run: --display needs an X display (scripts/with-display.sh)" >&2; exit 2; }
    ready=.display driver=x11
else
    unset DISPLAY WAYLAND_DISPLAY
    ready=.headless driver=null
fi

if [ ! -f "$prefix/$ready" ]; then
    mkdir -p "$prefix"
    # Several tests may start at once on a fresh prefix: one of them sets it up. Headless, windows
    # (JUCE's message window, editors) go to Wine's null display driver: no X server is needed.
    # The server that booted the prefix ends first, so that every program meets the driver chosen.
    READY=$ready DRIVER=$driver flock -o "$prefix/.setup.lock" sh -c '[ -f "$WINEPREFIX/$READY" ] || {
        wineboot --init >/dev/null 2>&1 &&
        wine reg add "HKCU\Software\Wine\Drivers" /v Graphics /d "$DRIVER" /f >/dev/null 2>&1 &&
        wineserver -w && touch "$WINEPREFIX/$READY"; }'
fi
# One server for the prefix, started by one program at a time (clients starting it together
# can fail) and kept a while after the last program so that a test run does not restart it. The
# session's own services start with it here, on no terminal or pipe of ours: they live as long
# as the server, and a test whose output pipe they held would never be seen to end.
flock -o "$prefix/.server.lock" sh -c 'wineserver -p10 || exit 0; wine cmd /c exit' </dev/null >/dev/null 2>&1 || true
if [ "$display" -eq 1 ]; then
    # The server's desktop belongs to this display, which goes away after the run: so does it.
    status=0
    wine "$@" || status=$?
    "$0" --stop "$prefix"
    exit "$status"
fi
exec wine "$@"
