#!/usr/bin/env bash
# Builds the processor-level tests (KnubTests without the DSP modules' and the editor's own tests) and
# the preset renders in the checked build, build-sanitize/ (tools/sanitize-build.sh: clang's
# AddressSanitizer and UndefinedBehaviorSanitizer), and runs them. tools/test.sh runs this after the
# plain tests. Usage: tools/test-sanitizers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KNUB_JOBS:-$(nproc)}   # parallel jobs; KNUB_JOBS caps them on a shared machine
tools/sanitize-build.sh KnubTests KnubRenderTests

# Any report fails the run: UBSan stops at its first finding, ASan at its first error or leak.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export KNUB_TEST_ARTIFACTS="$PWD/build-sanitize/test-artifacts"

# Runs the tests that match the filter in one process per core (gtest shards: each process starts
# the sanitizers' runtime once, which is far cheaper than one process per test). A shard still going
# after shard_timeout seconds (several times the longest on two cores) has hung and fails the run.
shard_timeout=1800
run_sharded() {
    local program=$1 filter=$2 status=0 pids=()
    for ((shard = 0; shard < jobs; ++shard)); do
        GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard timeout "$shard_timeout" \
            "build-sanitize/$program" --gtest_brief=1 --gtest_filter="$filter" > "build-sanitize/$program-$shard.log" 2>&1 &
        pids+=($!)
    done
    for shard in "${!pids[@]}"; do
        if ! wait "${pids[$shard]}"; then
            cat "build-sanitize/$program-$shard.log"
            status=1
        fi
        tail -n 1 "build-sanitize/$program-$shard.log"
    done
    return $status
}

# Every test built here, and of the factory-preset render matrix (six presets at eight rates, some eight
# minutes under the sanitizers) two rows: all block sizes, both signals, at the two lowest rates.
run_sharded KnubTests '*'
run_sharded KnubRenderTests '*/StickofDynamite_22050Hz:*/KaboomCasserole_32000Hz'
echo "Sanitizer run clean."
