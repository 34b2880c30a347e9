#!/usr/bin/env bash
# Builds KNUB, installs KNUB.vst3 to ~/.vst3 and starts the standalone program. Usage: tools/start.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

# Same build folder and options as tools/test.sh, so the two share one build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKNUB_BUILD_BENCHMARKS=ON -DKNUB_BUILD_HOST_TESTS=ON \
    -DKNUB_PRECOMPILE_HEADERS=ON
cmake --build build --parallel "$(nproc)" --target Knub_VST3 Knub_Standalone

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KNUB.vst3"
cp -r build/Knub_artefacts/Release/VST3/KNUB.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/KNUB.vst3"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the standalone program needs one (set DISPLAY)." >&2
    exit 1
fi
exec build/Knub_artefacts/Release/Standalone/KNUB
