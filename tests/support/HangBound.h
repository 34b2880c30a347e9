#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <type_traits>

namespace qfn::test
{
/** The wall-clock time after which a test calls a step hung: far above what any honest run takes,
    even sanitized and on a machine whose every core is busy with something else. It tells "finished"
    from "waits for ever" (or "takes minutes"), and never how fast a step is: speed is measured by the
    benchmarks, which report and never fail. */
constexpr int hangBoundMs = 30000;

/** Runs `step`, fails the current test when it took longer than hangBoundMs, and returns what `step`
    returned. `what` names the step in the failure message. */
template <typename Step>
auto expectNoHang (Step&& step, const std::string& what = {})
{
    const auto start = std::chrono::steady_clock::now();
    auto report = [&start, &what]
    {
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (ms, (double) hangBoundMs) << what << " hung";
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
