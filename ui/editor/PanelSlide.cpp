// The advanced panel's open/close slide: a linear progress and its eased amount.

#include "ui/editor/PanelSlide.h"

#include <juce_core/juce_core.h>

namespace qfn
{
void PanelSlide::snapTo (bool shouldBeOpen) noexcept
{
    open = shouldBeOpen;
    sliding = false;
    progress = amount = open ? 1.0f : 0.0f;
}

bool PanelSlide::toggle() noexcept
{
    open = ! open;
    // A reversal only flips the direction: progress runs back from where it is, and no new slide
    // starts.
    if (sliding)
        return false;
    sliding = true;
    return true;
}

bool PanelSlide::advance (float dt) noexcept
{
    if (! sliding)
        return false;

    // At 60 frames per second each step moves 1/60 / 0.2 ≈ 0.083, so a full slide takes about 12
    // frames.
    progress += (open ? dt : -dt) / seconds;
    progress = juce::jlimit (0.0f, 1.0f, progress);
    const auto p = progress;
    amount = p * p * (3.0f - 2.0f * p); // smoothstep

    if ((open && p >= 1.0f) || (! open && p <= 0.0f))
    {
        amount = open ? 1.0f : 0.0f;
        sliding = false;
        return true;
    }
    return false;
}
} // namespace qfn
