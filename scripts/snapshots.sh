#!/usr/bin/env bash
# Renders the pictures of the plug-ins' editors from the built bundles, each through the VST3
# wrapper in our console host on a private virtual display. Bundles without an editor are skipped.
#
#   scripts/snapshots.sh             the README's pictures (docs/*.png), from the Linux build
#   scripts/snapshots.sh --windows   the Windows bundles' editors (GDI text) under Wine, from
#                                    scripts/build-windows.sh, into BUILD/windows/snapshots
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# All of them on one private display.
if [ -z "${KESTROVA_SNAPSHOT_DISPLAY:-}" ]; then
    KESTROVA_SNAPSHOT_DISPLAY=1 exec "$root/scripts/with-display.sh" "$0" "$@"
fi
builds=${KESTROVA_BUILD_ROOT:-$root/build}

shots=(
    "receiver_edition/KestrovaReceiverXenra:KestrovaReceiver-XENRA:receiver-xenra-editor.png"
    "send_edition/KestrovaSendXenra:KestrovaSend-XENRA:send-xenra-editor.png"
    "receiver/KestrovaReceiver:KestrovaReceiver:receiver-editor.png"
    "send/KestrovaSend:KestrovaSend:send-editor.png"
)

case "${1:-}" in
    "")
        build=$builds/release
        host=("$build/tools/host/kestrova_host")
        out=$root/docs
        ;;
    --windows)
        build=$builds/windows
        # Its own prefix, on the X display: the tests' prefix is headless.
        prefix=$build/wine-display
        host=("$root/scripts/wine-run.sh" --display "$prefix" "$build/bin/kestrova_host.exe")
        out=$build/snapshots
        trap '"$root/scripts/wine-run.sh" --stop "$prefix"' EXIT
        ;;
    *) sed -n '5,7p' "$0" | sed 's/^# *//' >&2; exit 2 ;;
esac
[ -e "${host[-1]}" ] || { echo "snapshots: build first" >&2; exit 2; }
mkdir -p "$out"

for shot in "${shots[@]}"; do
    IFS=: read -r target product png <<<"$shot"
    bundle="$build/${target}_artefacts/Release/VST3/$product.vst3"
    if "${host[@]}" snapshot "$bundle" "$out/$png" --settle-ms 1500; then
        :
    else
        echo "snapshots: skipped $product (no editor, or it could not be shown)" >&2
    fi
done
