// The pace of the editor's effect frames: a fixed rate, or the measured paint rate.

#include "ui/editor/EffectFramePacer.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace qfn
{
namespace
{
constexpr double fullRateHz = 60.0;
constexpr double keptUpHz = 55.0;      // a measured rate from here on counts as the full rate
constexpr double lowestRateHz = 8.0;
constexpr double rateShare = 0.85;     // the share of the measured rate the effects run at
constexpr double shortestMeasure = 0.25; // seconds: the divisor's floor for a measurement cut short
} // namespace

double EffectFramePacer::period (double now, int fixedHz) noexcept
{
    if (fixedHz > 0)
        return 1.0 / (double) fixedHz;

    if (nextMeasureTime <= 0.0 || (now >= nextMeasureTime && ! measuring))
    {
        measuring = true;
        measureStart = now;
        paintCount = 0;
        nextMeasureTime = now + measureSeconds;
    }
    else if (now >= nextMeasureTime && measuring)
    {
        if (paintCount >= minimumMeasuredPaints)
        {
            const auto fps = (double) paintCount / std::max (now - measureStart, shortestMeasure);
            measuredRate = fps >= keptUpHz ? fullRateHz : juce::jlimit (lowestRateHz, fullRateHz, rateShare * fps);
        }
        measuring = false;
        nextMeasureTime = now + measureIntervalSeconds;
    }

    return measuring ? 1.0 / fullRateHz : 1.0 / measuredRate;
}
} // namespace qfn
