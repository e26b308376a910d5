#!/usr/bin/env bash
# Voice-over-music demo through the real bundles: installs what is missing, builds, installs the
# four bundles into ~/.vst3 and renders with our console host (kestrova_host). The voice goes
# through SEND+KestrovaXENRA, the music through RECEIVE+KestrovaXENRA (12 dB duck, 100 ms
# lookahead, EQ carve at 2 kHz).
#
#   scripts/demo.sh                    speech from espeak-ng (or a generated voice) over generated music
#   scripts/demo.sh VOICE.wav MUSIC.wav  your own files
#
# Writes ducked music, the mix (delay-compensated as a host would) and a PNG plot of voice level,
# gain reduction and carve into $KESTROVA_DEMO_OUT (default: out/demo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_ROOT:-$root/build}/release
out=${KESTROVA_DEMO_OUT:-$root/out/demo}

if [ $# -ne 0 ] && [ $# -ne 2 ]; then
    sed -n '7,8p' "$0" | sed 's/^# *//' >&2
    exit 2
fi
for f in "$@"; do
    [ -f "$f" ] || { echo "demo: no such file: $f" >&2; exit 2; }
done

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release

vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
for bundle in "$build"/*/*_artefacts/Release/VST3/*.vst3; do
    rm -rf "${vst3_dir:?}/$(basename "$bundle")"
    cp -r "$bundle" "$vst3_dir/"
done
echo "Installed the bundles into $vst3_dir"

mkdir -p "$out"
rm -f "$out"/*.wav "$out"/*.png "$out"/*.json

# JSON string literal of a path (backslashes and quotes escaped).
json_string() {
    local s=${1//\\/\\\\}
    printf '"%s"' "${s//\"/\\\"}"
}

abs_path() {
    (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")")
}

if [ $# -eq 2 ]; then
    voice_input="{ \"type\": \"wav\", \"file\": $(json_string "$(abs_path "$1")") }"
    music_input="{ \"type\": \"wav\", \"file\": $(json_string "$(abs_path "$2")") }"
    seconds=0
    voice_source="your voice file $1"
elif command -v espeak-ng >/dev/null; then
    espeak-ng -m -s 150 -w "$out/speech.wav" \
        "<speak>Welcome to the Kestrova ducking demo. <break time=\"1500ms\"/> While I speak, the music steps back, and the vocal band is carved out of it. <break time=\"1500ms\"/> When I stop, it comes back.</speak>" \
        >/dev/null 2>&1
    voice_input="{ \"type\": \"wav\", \"file\": \"speech.wav\", \"startSeconds\": 1.5 }"
    music_input='{ "type": "music", "levelDb": -8 }'
    seconds=0
    voice_source="speech from espeak-ng"
else
    voice_input='{ "type": "voice", "levelDb": -6, "segments": [[1.5, 4.0], [5.5, 8.5]], "rampMs": 10, "seed": 3 }'
    music_input='{ "type": "music", "levelDb": -8 }'
    seconds=11
    voice_source="a generated voice-like signal"
fi

send=$(json_string "$vst3_dir/KestrovaSend-XENRA.vst3")
receiver=$(json_string "$vst3_dir/KestrovaReceiver-XENRA.vst3")
receiver_settings='{ "amount": 12, "threshold": -35, "attack": 70, "release": 400, "lookahead": "100 ms",
                     "eq_carve": 1, "carve_freq": 2000, "carve_depth": 12, "carve_width": 0.7 }'

# Two probe receivers with the same settings measure what the music receiver does: a DC level
# passes the carve filter untouched (broadband gain reduction), a tone at the carve frequency
# shows gain reduction plus carve.
cat > "$out/demo.json" <<JSON
{
  "sampleRate": 48000, "blockSize": 512, "seconds": $seconds,
  "passes": 2, "settleMs": 1500,
  "tracks": [
    { "name": "voice", "input": $voice_input,
      "plugins": [ { "bundle": $send, "parameters": { "gate": -45 } } ],
      "inputCopy": "voice.wav", "output": "voice_sent.wav" },
    { "name": "music", "input": $music_input,
      "plugins": [ { "bundle": $receiver, "parameters": $receiver_settings } ],
      "inputCopy": "music.wav", "output": "music_ducked.wav" },
    { "name": "duck", "input": { "type": "dc", "levelDb": -20 },
      "plugins": [ { "bundle": $receiver, "parameters": $receiver_settings } ] },
    { "name": "carve", "input": { "type": "sine", "frequency": 2000, "levelDb": -20 },
      "plugins": [ { "bundle": $receiver, "parameters": $receiver_settings } ] }
  ],
  "mix": { "file": "mix.wav", "tracks": ["voice", "music"] },
  "plot": { "file": "demo.png", "title": "Kestrova: voice over music (12 dB duck, 100 ms lookahead, 12 dB carve at 2 kHz)",
            "windowMs": 10,
            "series": [
              { "label": "Voice level (dBFS)", "track": "voice", "measure": "inputDb", "colour": "ff4fc3f7", "minDb": -60, "maxDb": 0 },
              { "label": "Gain reduction on the music (dB)", "track": "duck", "measure": "gainDb", "colour": "ffffb74d", "minDb": -20, "maxDb": 0 },
              { "label": "EQ carve at 2 kHz, beyond the gain reduction (dB)", "track": "carve", "measure": "gainDb", "minus": "duck",
                "colour": "ffe57373", "minDb": -20, "maxDb": 0 } ] }
}
JSON

export KESTROVA_SHM_PREFIX="demo_$$"
"$build/tools/host/kestrova_host" render "$out/demo.json" --report "$out/report.json"

echo
echo "Demo rendered with $voice_source:"
echo "  voice            $out/voice.wav"
echo "  ducked music     $out/music_ducked.wav"
echo "  mix              $out/mix.wav"
echo "  plot             $out/demo.png"
echo "  host report      $out/report.json (latencies per pass: the send follows the receiver's lookahead)"
