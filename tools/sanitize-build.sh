#!/usr/bin/env bash
# Configures build-sanitize/, the one checked build (clang 14, -O1, everything with AddressSanitizer
# and libFuzzer's coverage, the project's code with UndefinedBehaviorSanitizer too), and builds the
# given targets in it. tools/test-sanitizers.sh builds
# the checked tests there and tools/fuzz.sh the fuzz targets, so the code they share is built once.
# Usage: tools/sanitize-build.sh <target>...   (KNUB_JOBS=<n> caps the parallel jobs; default: the cores)
set -euo pipefail
cd "$(dirname "$0")/.."

# A compiler cache when there is one (a developer's machine), else precompiled headers (a clean CI
# machine): a cache cannot serve files compiled with a precompiled header.
options=(-DKNUB_PRECOMPILE_HEADERS=ON)
command -v ccache > /dev/null && options=(-DKNUB_PRECOMPILE_HEADERS=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# -O1 keeps the build quick and the sanitizers' reports close to the source, and the code still runs
# much as it is shipped.
cmake -S . -B build-sanitize -G Ninja -DKNUB_SANITIZE=ON "${options[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
    -DKNUB_BUILD_BENCHMARKS=OFF -DKNUB_BUILD_HOST_TESTS=OFF > /dev/null
cmake --build build-sanitize --parallel "${KNUB_JOBS:-$(nproc)}" --target "$@"
