// Whether a macro has moved far enough to rewrite its recipes, with a re-arm that a running check never loses.

#include "processor/MacroChangeDetector.h"

#include <cmath>

namespace qfn
{
MacroChangeDetector::MacroChangeDetector (float thresholdToUse) noexcept
    : threshold (thresholdToUse)
{
}

bool MacroChangeDetector::hasMoved (float value) noexcept
{
    auto last = lastValue.load (std::memory_order_relaxed);
    if (! (std::abs (value - last) >= threshold))
        return false;

    // Only replace the value this check compared against: if a re-arm came in between, the detector
    // stays armed and the next block fires again over the freshly written recipe.
    lastValue.compare_exchange_strong (last, value, std::memory_order_relaxed);
    return true;
}

void MacroChangeDetector::rearm() noexcept
{
    lastValue.store (armedValue, std::memory_order_relaxed);
}
} // namespace qfn
