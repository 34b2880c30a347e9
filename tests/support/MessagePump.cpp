/*
 * Both public pumps share one loop. It drains every pending message, tests the condition, and
 * sleeps briefly between rounds until the condition holds or the deadline passes.
 */
#include "support/MessagePump.h"

#include "support/HangBound.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce
{
// The framework's own one-step dispatcher (its modal loops call it); not in a public header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qfn::test
{
namespace
{
    bool pumpUntilOrAfter (const std::function<bool()>& done, int timeoutMs)
    {
        jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        for (;;)
        {
            // Draining the whole queue before each check means a condition set by a call that was
            // just posted is seen in the same round.
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }

            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;

            // The short sleep lets timers fall due without spinning the thread.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
} // namespace

bool pumpMessagesUntil (const std::function<bool()>& done)
{
    return pumpUntilOrAfter (done, hangBoundMs);
}

void pumpMessagesFor (int durationMs)
{
    // The condition is never true, so the loop runs until the deadline.
    pumpUntilOrAfter ([] { return false; }, durationMs);
}
} // namespace qfn::test
