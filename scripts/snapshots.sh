#!/usr/bin/env bash
# Renders the pictures of the plug-ins' editors that the README shows (docs/*.png) from the built
# bundles, each through the VST3 wrapper in our console host on a private virtual display.
# Bundles without an editor are skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_ROOT:-$root/build}/release
host="$build/tools/host/kestrova_host"
[ -x "$host" ] || { echo "snapshots: build first (scripts/build.sh $build)" >&2; exit 2; }
mkdir -p "$root/docs"

shots=(
    "receiver_edition/KestrovaReceiverXenra:KestrovaReceiver-XENRA:receiver-xenra-editor.png"
    "send_edition/KestrovaSendXenra:KestrovaSend-XENRA:send-xenra-editor.png"
    "receiver/KestrovaReceiver:KestrovaReceiver:receiver-editor.png"
    "send/KestrovaSend:KestrovaSend:send-editor.png"
)
for shot in "${shots[@]}"; do
    IFS=: read -r target product png <<<"$shot"
    bundle="$build/${target}_artefacts/Release/VST3/$product.vst3"
    if "$root/scripts/with-display.sh" "$host" snapshot "$bundle" "$root/docs/$png" --settle-ms 1500; then
        :
    else
        echo "snapshots: skipped $product (no editor, or it could not be shown)" >&2
    fi
done
