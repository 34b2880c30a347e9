#pragma once

#include <atomic>

namespace qfn
{
/** Decides when a macro has moved far enough to rewrite the hidden parameters that follow it.

    A check fires when |value - last value| >= threshold; it then remembers the value. The last value
    -1e9 means armed: the next check always fires. The audio thread checks; the message thread (or a
    state restore) re-arms after rewriting the recipes. Both sides are lock-free; a re-arm that lands
    while a check is running is never lost, it only makes the following block fire again. */
class MacroChangeDetector
{
public:
    /** The last value of an armed detector. */
    static constexpr float armedValue = -1.0e9f;

    /** threshold in the macro's own units (knob units 0..127 for the macros). Starts armed. */
    explicit MacroChangeDetector (float threshold) noexcept;

    /** True when value is at least the threshold away from the last value; the value is then
        remembered. A NaN value never fires. Audio thread. */
    bool hasMoved (float value) noexcept;

    /** Forces the next check to fire. Any thread. */
    void rearm() noexcept;

    float getLastValue() const noexcept { return lastValue.load (std::memory_order_relaxed); }

private:
    const float threshold;
    std::atomic<float> lastValue { armedValue };
};
} // namespace qfn
