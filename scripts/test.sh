#!/usr/bin/env bash
# The whole test run: installs what is missing, builds everything, runs every test with CTest, then
# builds the platform and bus tests under AddressSanitizer+UBSan and ThreadSanitizer and runs them,
# and last cross-builds for Windows and runs the Windows tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${KESTROVA_BUILD_ROOT:-$root/build}
jobs=$(nproc)

"$root/scripts/install-deps.sh"

passed=0; failed=0
run_ctest() {
    local dir=$1 log
    shift
    log=$(mktemp)
    set +e
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    set -e
    local line total bad
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [ -n "$line" ]; then
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
        bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
        passed=$((passed + total - bad)); failed=$((failed + bad))
    elif [ "$rc" -ne 0 ]; then
        failed=$((failed + 1))
    fi
    rm -f "$log"
    return 0
}

echo "== build (Release)"
"$root/scripts/build.sh" "$out/release" -DCMAKE_BUILD_TYPE=Release
run_ctest "$out/release"

for san in address thread; do
    echo "== platform and bus under the $san sanitizer"
    "$root/scripts/build.sh" "$out/$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_PLAIN_ONLY=ON \
        -DKESTROVA_SANITIZER=$san -DKESTROVA_BUILD_BENCHMARKS=OFF
    run_ctest "$out/$san"
done

echo "== Windows cross build, its tests under Wine"
"$root/scripts/build-windows.sh"
run_ctest "$out/windows"
"$root/scripts/wine-run.sh" --stop "$out/windows/wine"

echo "Tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
