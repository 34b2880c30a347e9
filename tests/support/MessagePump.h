#pragma once

#include <functional>

namespace qfn::test
{
/** Runs the message loop on the calling (message) thread until `done` returns true or `timeoutMs`
    has passed; returns the last result of `done`. Timers, async updates and posted calls fire in it.
    The test program is built without modal loops, so this is its way to let time pass. */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs);

/** Runs the message loop for `durationMs`. */
void pumpMessagesFor (int durationMs);
} // namespace qfn::test
