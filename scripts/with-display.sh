#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb) with a window manager (openbox), as the GUI
# tests and the editor snapshots need: JUCE's windows expect a window manager, and a bare X server
# has none. Each run gets its own display number from the server itself (-displayfd) and its own
# authorisation cookie, so runs side by side never meet.
#
#   scripts/with-display.sh COMMAND [ARGS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-display.sh COMMAND [ARGS...]" >&2; exit 2; }

for tool in Xvfb xauth openbox; do
    command -v "$tool" >/dev/null || { echo "with-display: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-display.XXXXXX")
xvfb_pid=""; wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One cookie for whatever display number the server picks: an entry of the "wild" family with
# no number matches any display.
export XAUTHORITY="$work/Xauthority"
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
echo "ffff 0000 0000 0012 $(printf 'MIT-MAGIC-COOKIE-1' | od -An -tx1 | tr -d ' \n') 0010 $cookie" \
    | xauth -q -f "$XAUTHORITY" nmerge - 2>/dev/null

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x1024x24 3>"$work/displayfd" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || true
if [ -z "$display" ]; then
    echo "with-display: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 2
fi
export DISPLAY=":$display"

# Started, and managing windows, once it has run its start-up command.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -e "$work/wm-ready" ]; then
    echo "with-display: openbox did not start" >&2
    cat "$work/openbox.log" >&2
    exit 2
fi

set +e
"$@"
rc=$?
set -e
exit "$rc"
