#pragma once

#include <functional>

namespace qfn::test
{
/** Runs the message loop on the calling (message) thread until `done` returns true; returns the last
    result of `done`. Timers, async updates and posted calls fire in it. The test program is built
    without modal loops, so this is its way to let time pass. A condition that never comes true gives
    up after the hang bound (support/HangBound.h): how soon it comes true depends on the machine's
    load, so a test never asks for it within a shorter time. */
bool pumpMessagesUntil (const std::function<bool()>& done);

/** Runs the message loop for `durationMs`. */
void pumpMessagesFor (int durationMs);
} // namespace qfn::test
