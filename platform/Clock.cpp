#include "platform/Clock.h"

#include <time.h>

namespace qfn::platform
{
namespace
{
    constexpr std::int64_t nanosecondsPerSecond = 1000000000;
    constexpr std::int64_t nanosecondsPerMillisecond = 1000000;

    std::atomic<const std::atomic<std::int64_t>*> manualTime { nullptr };

    /** CLOCK_MONOTONIC: unaffected by changes of the wall-clock time; it stops while the machine
        sleeps, which matches what animation timing wants. A test's manual time replaces it. */
    std::int64_t monotonicNanoseconds() noexcept
    {
        if (const auto* manual = manualTime.load (std::memory_order_acquire))
            return manual->load (std::memory_order_relaxed);

        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return (std::int64_t) now.tv_sec * nanosecondsPerSecond + (std::int64_t) now.tv_nsec;
    }
} // namespace

std::uint32_t millisecondCounter() noexcept
{
    // Truncation to 32 bits is the documented wrap-around.
    return (std::uint32_t) (std::uint64_t) (monotonicNanoseconds() / nanosecondsPerMillisecond);
}

std::int64_t highResolutionTicks() noexcept { return monotonicNanoseconds(); }

std::int64_t highResolutionTicksPerSecond() noexcept { return nanosecondsPerSecond; }

void useManualTime (const std::atomic<std::int64_t>* nanoseconds) noexcept
{
    manualTime.store (nanoseconds, std::memory_order_release);
}
} // namespace qfn::platform
