#!/usr/bin/env bash
# Runs some of KnubTests's tests again and again on two cores that two endless loops keep busy, as a
# loaded two-core CI machine runs them, each run under a virtual display of its own. Prints each
# run's result and time, then the tally and the longest run (a run that waited out a time limit
# shows as one of 30 s or more). Exits non-zero when any run failed; the failing runs' output stays
# in build/test-artifacts/under-load/.
# Usage: tools/repeat-under-load.sh RUNS FILTER [CORES]
#   tools/repeat-under-load.sh 50 'EditorMenusOnScreenTest.*'        # cores 0 and 1
#   tools/repeat-under-load.sh 20 '*EditorKeyboardFocus*' 2,3
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:?usage: tools/repeat-under-load.sh RUNS FILTER [CORES]}
filter=${2:?usage: tools/repeat-under-load.sh RUNS FILTER [CORES]}
cores=${3:-0,1}
program=build/KnubTests
[[ -x "$program" ]] || { echo "build $program first (ninja -C build KnubTests)" >&2; exit 2; }

logs=build/test-artifacts/under-load
mkdir -p "$logs"
busy=()
for core in ${cores//,/ }; do
    taskset -c "$core" bash -c 'while :; do :; done' &
    busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT

passed=0
failed=0
longest=0
for ((run = 1; run <= runs; ++run)); do
    log="$logs/run-$run.log"
    start=$(date +%s%N)
    if taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$program" --gtest_filter="$filter" > "$log" 2>&1; then
        result=passed
        passed=$((passed + 1))
        rm -f "$log"
    else
        result=FAILED
        failed=$((failed + 1))
    fi
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    longest=$(( ms > longest ? ms : longest ))
    echo "run $run: $result in $((ms / 1000)).$(printf '%03d' $((ms % 1000))) s"
done

echo "$passed of $runs passed; the longest run took $((longest / 1000)).$(printf '%03d' $((longest % 1000))) s"
[[ $failed -eq 0 ]]
