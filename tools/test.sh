#!/usr/bin/env bash
# Builds KNUB (plug-in, standalone and every test program) and runs every test, then runs the
# processor-level tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (tools/test-sanitizers.sh), and fuzzes the readers of outside files for a fixed time
# (tools/fuzz.sh); those two share one checked build. Only what CI runs is built: the benchmarks
# (KNUB_BUILD_BENCHMARKS) and the signature writer (target KnubSignature) are built on request.
# Usage: tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=${KNUB_JOBS:-$(nproc)}   # parallel jobs; KNUB_JOBS caps them on a shared machine
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKNUB_BUILD_BENCHMARKS=OFF -DKNUB_BUILD_HOST_TESTS=ON \
    -DKNUB_PRECOMPILE_HEADERS=ON
cmake --build build --parallel "$jobs"

# A host loads the VST3 with nothing to resolve for it, and finds the Linux module entry points.
so=build/Knub_artefacts/Release/VST3/KNUB.vst3/Contents/x86_64-linux/KNUB.so
# The listings are captured first: grep -q stops reading at its first match, and under pipefail the
# writer's broken pipe would otherwise fail the check.
unresolved=$(ldd -r "$so" 2>&1 | grep "undefined symbol" || true)
if [[ -n "$unresolved" ]]; then
    echo "$unresolved"
    echo "KNUB.vst3 has undefined symbols" >&2
    exit 1
fi
exports=$(nm -D --defined-only "$so")
for entry in GetPluginFactory ModuleEntry ModuleExit; do
    if ! grep -qw "$entry" <<< "$exports"; then
        echo "KNUB.vst3 does not export $entry" >&2
        exit 1
    fi
done

echo "== built in ${SECONDS} s"

# Tests run under a virtual display, so those that open windows work on a headless machine. Every
# test program connects to it, one process per test. By default the server resets when its last
# client leaves and drops whoever connected in that moment: the process then dies of SIGPIPE on its
# first write to the display, a failure of the run that no test caused. -noreset keeps it up.
on_display() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

on_display ctest --test-dir build --output-on-failure --parallel "$jobs"
echo "== tests passed at ${SECONDS} s"

on_display tools/test-sanitizers.sh
echo "== sanitizer run passed at ${SECONDS} s"

# Each reader of outside bytes (preset, colour scheme, settings, host state) for 60 s under libFuzzer.
on_display tools/fuzz.sh 60
echo "== fuzzing passed at ${SECONDS} s"
