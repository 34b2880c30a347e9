#!/usr/bin/env bash
# Builds KNUB, installs KNUB.vst3 to ~/.vst3 and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKNUB_BUILD_BENCHMARKS=OFF
cmake --build build --parallel "$(nproc)" --target Knub_VST3 Knub_Standalone

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KNUB.vst3"
cp -r build/Knub_artefacts/Release/VST3/KNUB.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/KNUB.vst3"

exec build/Knub_artefacts/Release/Standalone/KNUB
