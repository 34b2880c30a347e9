#!/usr/bin/env bash
# Builds KNUB and runs every test. Usage: tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"

# The VST3 must not leave a symbol for the host to resolve.
so=build/Knub_artefacts/Release/VST3/KNUB.vst3/Contents/x86_64-linux/KNUB.so
if ldd -r "$so" 2>&1 | grep -q "undefined symbol"; then
    ldd -r "$so" 2>&1 | grep "undefined symbol"
    echo "KNUB.vst3 has undefined symbols" >&2
    exit 1
fi

# Tests run under a virtual display, so those that open windows work on a headless machine.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure --parallel "$jobs"
