#!/usr/bin/env bash
# Fuzzes each reader of outside bytes for a fixed time under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: a preset file, a colour-scheme file, ui.settings and the state a host
# hands back, each through the product's own path (see the head of each fuzz/*Fuzzer.cpp), and the
# outside-XML reader they all go through on its own, which runs a hundred times as many inputs a
# second. The targets are built in the checked build (tools/sanitize-build.sh), which
# tools/test-sanitizers.sh has usually built already, and run side by side, as many at once as there
# are cores.
#
# Each starts from its own seeds (fuzz/corpus/<target>/), the hostile inputs the reader's tests know
# (fuzz/corpus/OutsideXml/, already in the state layout for the state target; the reader's target
# takes every XML seed) and the XML and file-format tokens of fuzz/xml.dict. Fails on any crash, sanitizer report, leak or input that
# takes longer than 5 s; the input that did it is left in build-sanitize/fuzz/ (crash-*, timeout-*,
# leak-*) and can be replayed with build-sanitize/Knub<Target>Fuzzer <file>.
# tools/test.sh ends with this. Usage: tools/fuzz.sh [seconds per target, default 60]; KNUB_JOBS=<n> caps
# the targets run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
targets=(OutsideXml PresetFile ThemeFile SettingsFile StateBlob)

programs=()
for target in "${targets[@]}"; do programs+=("Knub${target}Fuzzer"); done
tools/sanitize-build.sh "${programs[@]}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

out=build-sanitize/fuzz
mkdir -p "$out"

fuzz_one() {
    local target=$1 seeds max_len=65536
    case $target in
        OutsideXml)
            # Short inputs, many of them: a fault in the reader shows in a few dozen bytes, and the
            # long hostile documents (depth, size, entities) are the tests' to check.
            seeds=(fuzz/corpus/OutsideXml fuzz/corpus/PresetFile fuzz/corpus/ThemeFile fuzz/corpus/SettingsFile)
            max_len=4096 ;;
        StateBlob) seeds=(fuzz/corpus/StateBlob) ;;
        *) seeds=("fuzz/corpus/$target" fuzz/corpus/OutsideXml) ;;
    esac
    # New inputs go to the build tree; the committed seeds are only read.
    mkdir -p "$out/corpus/$target"
    "build-sanitize/Knub${target}Fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=4096 -max_len="$max_len" \
        -dict=fuzz/xml.dict -print_final_stats=1 -artifact_prefix="$out/$target-" \
        "$out/corpus/$target" "${seeds[@]}" > "$out/$target.log" 2>&1
}

# As many targets at once as there are cores; each target is one process on one core.
parallel=${KNUB_JOBS:-$(nproc)}
status=0
pending=("${targets[@]}")
while ((${#pending[@]} > 0)); do
    batch=("${pending[@]:0:parallel}")
    pending=("${pending[@]:parallel}")
    pids=()
    for target in "${batch[@]}"; do
        echo "== $target: ${seconds} s"
        fuzz_one "$target" &
        pids+=($!)
    done
    for i in "${!batch[@]}"; do
        if ! wait "${pids[$i]}"; then
            cat "$out/${batch[$i]}.log"
            echo "== ${batch[$i]}: FAILED" >&2
            status=1
        else
            grep -E "stat::number_of_executed_units|stat::new_units_added" "$out/${batch[$i]}.log" | sed "s/^/${batch[$i]} /"
        fi
    done
done
((status == 0)) && echo "Fuzzing clean."
exit $status
