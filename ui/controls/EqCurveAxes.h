#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qfn
{
class EqResponseModel;

/** The EQ curve's coordinate system: the plot is (1, 1, W, H) inside a component of W + 2 by
    H + 2 pixels, frequency runs 20 Hz .. 20 kHz on a log axis left to right, and level runs +18 dB
    at the top to -18 dB at the bottom over the half-height less 6 pixels, 0 dB in the middle.
    Stateless: every function works on the plot rectangle it is given. */
class EqCurveAxes
{
public:
    static constexpr float lowestHz = 20.0f;
    static constexpr float highestHz = 20000.0f;
    static constexpr float levelSpanDb = 18.0f;   // the level at the top of the range
    static constexpr float levelMarginPx = 6.0f;  // kept free above +18 dB and below -18 dB

    /** log10 of lowestHz, and the decades from lowestHz to highestHz. */
    static float logLowest() noexcept;
    static float logSpan() noexcept;

    /** The plot rectangle (1, 1, max (w - 2, 0), max (h - 2, 0)) for a component of w by h pixels. */
    static juce::Rectangle<float> plotFor (int width, int height) noexcept;

    /** x of a frequency on the plot (log axis, 20 Hz .. 20 kHz, clamped). */
    static float frequencyToX (float frequencyHz, juce::Rectangle<float> plot) noexcept;

    /** The frequency at x on a plot of width w (clamped to 20 Hz .. 20 kHz). */
    static float xToFrequency (float x, float plotWidth) noexcept;

    /** The frequency at the proportion t (0..1) of the axis. */
    static float frequencyAt (float proportion) noexcept;

    /** y of a level on the plot, L / 18 clamped to -1..1 (the handles' mapping). */
    static float levelToY (float levelDb, juce::Rectangle<float> plot) noexcept;

    /** Height of 18 dB on a plot of height h: max (h / 2 - 6, 1). */
    static float levelRange (float plotHeight) noexcept;

    /** The IN/OUT badge of a curve w pixels wide: (w - 82, 4, 34, 14); empty while DRY is shown. */
    static juce::Rectangle<float> inOutBadgeFor (int width, bool dryShown) noexcept;

    /** The WET/DRY badge: (w - 42, 4, 38, 14). */
    static juce::Rectangle<float> wetDryBadgeFor (int width) noexcept;

    /** The power switch: (4, 4, 15, 15). */
    static juce::Rectangle<float> powerSwitch() noexcept;

    /** The position of a handle on the plot: the edges ride on the stage's whole response at their
        corner, a bell shows its own gain. */
    static juce::Point<float> handlePosition (const EqResponseModel& model, int handle, juce::Rectangle<float> plot);
};
} // namespace qfn
