#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace qfn::test
{
/** While it lives, the platform clock (and with it the frames the editor's own timer runs, and so
    the editor's FrameClock that every child animation runs on) stands still except when the test
    moves it: animations then advance by exactly the time the test gives them, however long the
    machine takes between two steps. It starts where the real clock stands. One at a time, on the
    test's own thread. A control tested outside the editor animates on a FrameClockHost instead. */
class ManualClock
{
public:
    ManualClock() : nanoseconds (qfn::platform::highResolutionTicks()) { qfn::platform::useManualTime (&nanoseconds); }
    ~ManualClock() { qfn::platform::useManualTime (nullptr); }

    void advanceMs (double ms) { nanoseconds.fetch_add ((std::int64_t) (ms * 1.0e6)); }

    ManualClock (const ManualClock&) = delete;
    ManualClock& operator= (const ManualClock&) = delete;

private:
    std::atomic<std::int64_t> nanoseconds;
};
} // namespace qfn::test
