#pragma once

#include <gtest/gtest.h>

#include <string>
#include <time.h>
#include <type_traits>

namespace qfn::test
{
/** How long a test step may go on before it counts as hung: far above what any honest run takes,
    even sanitized. It tells "finished" from "goes on for ever" (or "for minutes"), and never how fast
    a step is: speed is measured by the benchmarks, which report and never fail. expectNoHang counts
    it in processor time of the calling thread, which other work on the machine does not add to; the
    message pump waits this long for an event that should come at once. A step that blocks for ever
    spends no processor time: CTest's per-test timeout ends that one. */
constexpr int hangBoundMs = 30000;

/** Processor time used so far by the calling thread, in milliseconds. */
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** Runs `step`, fails the current test when it used more than hangBoundMs of this thread's processor
    time, and returns what `step` returned. `what` names the step in the failure message. */
template <typename Step>
auto expectNoHang (Step&& step, const std::string& what = {})
{
    const auto start = threadCpuMs();
    auto report = [start, &what]
    {
        EXPECT_LT (threadCpuMs() - start, (double) hangBoundMs) << what << " went on for ever";
    };

    if constexpr (std::is_void_v<decltype (step())>)
    {
        step();
        report();
    }
    else
    {
        auto result = step();
        report();
        return result;
    }
}
} // namespace qfn::test
