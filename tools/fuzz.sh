#!/usr/bin/env bash
# Builds the fuzz targets (one per way outside bytes reach KNUB: a preset file, a colour-scheme file,
# ui.settings and the state a host hands back) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, the framework instrumented too, and runs each for a
# fixed time from its seed corpus in fuzz/corpus/. Fails on any crash, sanitizer report, leak or
# input that takes longer than 5 s; the input that did it is left in build-fuzz/ (crash-*, timeout-*,
# leak-*) and can be replayed with build-fuzz/Knub<Name>Fuzzer <file>.
# tools/test.sh ends with this. Usage: tools/fuzz.sh [seconds per target, default 45]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-45}
jobs=$(nproc)
targets=(PresetFile ThemeFile SettingsFile StateBlob)

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# -O1 keeps the build quick and the sanitizers' reports close to the source.
cmake -S . -B build-fuzz -G Ninja -DKNUB_FUZZ=ON "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
    -DKNUB_BUILD_BENCHMARKS=OFF -DKNUB_BUILD_HOST_TESTS=OFF
programs=()
for target in "${targets[@]}"; do programs+=("Knub${target}Fuzzer"); done
cmake --build build-fuzz --parallel "$jobs" --target "${programs[@]}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for target in "${targets[@]}"; do
    echo "== $target: ${seconds} s"
    # New inputs go to the build tree; the committed seeds are only read.
    mkdir -p "build-fuzz/corpus/$target"
    "build-fuzz/Knub${target}Fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=4096 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/" \
        "build-fuzz/corpus/$target" "fuzz/corpus/$target"
done
echo "Fuzzing clean."
