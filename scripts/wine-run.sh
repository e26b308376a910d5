#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own (created on first use): headless, or
# with --display on the X display in DISPLAY (a prefix used so is never used headless).
# Usage: wine-run.sh [--display] PREFIX PROGRAM.exe [arguments...]   (the cross build's test emulator)
#        wine-run.sh --stop PREFIX              (ends the prefix's server and waits for it)
set -euo pipefail
# Debian's Wine comes without its preloader, the small loader that reserves the address ranges
# Windows keeps for itself before anything else is mapped. Without it, the C library's heap of
# Wine's own loader lands wherever address randomisation puts it, now and then on the page where
# Wine then maps the shared user data ("failed to map the shared user data"), and that process
# dies at its start: a test, or a program a test starts. So Wine runs with randomisation off, in
# which the heap lies right after the loader, below every range Wine needs. The setting passes to
# every process Wine starts. Where the system refuses it, Wine runs as it is.
if [ -z "${KESTROVA_WINE_FIXED_LAYOUT:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    export KESTROVA_WINE_FIXED_LAYOUT=1
    exec setarch "$(uname -m)" -R bash "${BASH_SOURCE[0]}" "$@"
fi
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

# What Wine starts on a program's behalf keeps that program's standard error (its unix fd 2, and
# a handle to it in the server): above all the desktop process (explorer.exe /desktop), started
# by the first program that makes a window. It lives while any program uses the desktop and
# closes a second after the last leaves, to be started again by the next one, so no start of our
# own can stand in for it; and while it holds a test's output pipe, CTest does not see the test
# end. So when standard error is no terminal, the calling process, about to become the program,
# sends it (and its output, when both are the same pipe, so that their order stays) to a file
# unlinked at once; tail copies the file out for as long as that process lives (looking every
# tenth of a second) and the rest of it after. What Wine starts gets only the file, which holds
# no one up.
divert_output() {
    [ -t 2 ] && return 0
    local self=$BASHPID file
    file=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
    # shellcheck disable=SC2094  # one end to write, one to read back: that is the point
    exec 3>"$file" 4<"$file"
    rm -f "$file"
    if [ /dev/stdout -ef /dev/stderr ]; then
        tail -c +1 -s 0.1 -f --pid="$self" <&4 3>&- 4<&- &
        exec >&3 2>&3 3>&- 4<&-
    else
        tail -c +1 -s 0.1 -f --pid="$self" <&4 >&2 3>&- 4<&- &
        exec 2>&3 3>&- 4<&-
    fi
}
if [ "$display" -eq 1 ]; then
    # The server's desktop belongs to this display, which goes away after the run: so does it.
    status=0
    (divert_output; exec wine "$@") || status=$?
    "$0" --stop "$prefix"
    exit "$status"
fi
divert_output
exec wine "$@"
