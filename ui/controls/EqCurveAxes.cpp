// Where frequencies, levels, handles and badges sit on the EQ curve.

#include "ui/controls/EqCurveAxes.h"

#include "ui/controls/EqResponseModel.h"

#include <cmath>

namespace qfn
{
namespace
{
// Lower bound for the value handed to log10, so a clamped frequency of zero or below never reaches
// the logarithm.
constexpr float smallestLoggedHz = 1.0e-6f; // keeps log10 finite for a degenerate range
} // namespace

float EqCurveAxes::logLowest() noexcept
{
    // Computed once, on the first call; log10 (20) is about 1.301.
    static const float value = std::log10 (lowestHz);
    return value;
}

float EqCurveAxes::logSpan() noexcept
{
    // Three decades for 20 Hz .. 20 kHz.
    static const float value = std::log10 (highestHz) - std::log10 (lowestHz);
    return value;
}

juce::Rectangle<float> EqCurveAxes::plotFor (int width, int height) noexcept
{
    // One pixel of border on each side; a component 2 pixels or smaller gets a plot of zero size.
    return { 1.0f, 1.0f, (float) std::max (width - 2, 0), (float) std::max (height - 2, 0) };
}

float EqCurveAxes::frequencyToX (float frequencyHz, juce::Rectangle<float> plot) noexcept
{
    const auto clamped = std::max (juce::jlimit (lowestHz, highestHz, frequencyHz), smallestLoggedHz);
    // On a plot at x = 1 and 300 pixels wide, 200 Hz is one decade of three, so x = 1 + 300 / 3 =
    // 101.
    return plot.getX() + plot.getWidth() * (std::log10 (clamped) - logLowest()) / logSpan();
}

float EqCurveAxes::xToFrequency (float x, float plotWidth) noexcept
{
    // x is measured from the plot's left edge at 1, so this inverts frequencyToX for such a plot:
    // x = 101 on width 300 gives 1/3 and 200 Hz. The width is floored at 1 so an empty plot never
    // divides by zero.
    const auto proportion = juce::jlimit (0.0f, 1.0f, (x - 1.0f) / std::max (plotWidth, 1.0f));
    return frequencyAt (proportion);
}

float EqCurveAxes::frequencyAt (float proportion) noexcept
{
    // 0 gives 20 Hz, 1 gives 20 kHz, 0.5 gives about 632 Hz.
    return std::pow (10.0f, logLowest() + logSpan() * proportion);
}

float EqCurveAxes::levelRange (float plotHeight) noexcept
{
    // A plot 200 pixels high gets 94 pixels per 18 dB; the floor of 1 keeps the drag code's
    // divisor positive.
    return std::max (plotHeight * 0.5f - levelMarginPx, 1.0f);
}

float EqCurveAxes::levelToY (float levelDb, juce::Rectangle<float> plot) noexcept
{
    const auto clamped = juce::jlimit (-1.0f, 1.0f, levelDb / levelSpanDb);
    // On a plot at y = 1 and 200 high, 9 dB is 0.5 of the range, so y = 1 + 100 - 47 = 54.
    return plot.getY() + plot.getHeight() * 0.5f - clamped * levelRange (plot.getHeight());
}

juce::Rectangle<float> EqCurveAxes::inOutBadgeFor (int width, bool dryShown) noexcept
{
    if (dryShown)
        return {};
    // It ends at w - 48, 6 pixels left of the WET/DRY badge.
    return { (float) width - 82.0f, 4.0f, 34.0f, 14.0f };
}

juce::Rectangle<float> EqCurveAxes::wetDryBadgeFor (int width) noexcept
{
    return { (float) width - 42.0f, 4.0f, 38.0f, 14.0f };
}

juce::Rectangle<float> EqCurveAxes::powerSwitch() noexcept
{
    return { 4.0f, 4.0f, 15.0f, 15.0f };
}

juce::Point<float> EqCurveAxes::handlePosition (const EqResponseModel& model, int handle, juce::Rectangle<float> plot)
{
    if (EqResponseModel::isEdgeHandle (handle))
    {
        const auto f = model.edgeFrequency (handle == EqResponseModel::lowPassHandle);
        // An edge rides on the stage's total response, so its handle sits on the drawn curve.
        return { frequencyToX (f, plot), levelToY (model.totalResponseDb (f), plot) };
    }

    const auto bell = EqResponseModel::bellOf (handle);
    return { frequencyToX (model.bellFrequency (bell), plot), levelToY (model.bellGainDb (bell), plot) };
}
} // namespace qfn
