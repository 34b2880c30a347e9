#pragma once

#include <atomic>
#include <cstdint>

namespace qfn::platform
{
/** Milliseconds since an arbitrary fixed point (system start on most machines), from a monotonic
    clock. Wraps around after 2^32 ms (about 49.7 days), so intervals must be taken as unsigned
    differences: `later - earlier`. */
std::uint32_t millisecondCounter() noexcept;

/** A monotonic counter of high resolution, in ticks of highResolutionTicksPerSecond(). Never wraps in
    practice (63 bits of nanoseconds). */
std::int64_t highResolutionTicks() noexcept;

/** The rate of highResolutionTicks(), constant for the life of the process. */
std::int64_t highResolutionTicksPerSecond() noexcept;

/** Lets tests drive time themselves: while `nanoseconds` is not null, millisecondCounter() and
    highResolutionTicks() read it (nanoseconds on the same scale as the monotonic clock) instead of
    the monotonic clock, so animations advance exactly as far as the test moves it and not by how
    long the machine took between two steps. Null goes back to the monotonic clock. The value
    must outlive its use here. */
void useManualTime (const std::atomic<std::int64_t>* nanoseconds) noexcept;
} // namespace qfn::platform
