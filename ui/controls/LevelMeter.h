#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** A vertical 34-segment level meter over -60..+6 dB, fed once per editor frame with a linear peak.
    The displayed level rises at once and falls with a 60 ms time constant; the three segments at or
    above 0 dB light in the scheme's hot accent (AccentRole::meterHot), the others in its primary.
    Colours come from the look-and-feel's scheme when it paints. It repaints itself only when the
    number of lit segments changes (a change of look-and-feel repaints every component). Ignores the
    mouse. Message thread only. */
class LevelMeter : public juce::Component
{
public:
    static constexpr int numSegments = 34;
    static constexpr float floorDb = -60.0f; // bottom of the scale and the level of silence
    static constexpr float rangeDb = 66.0f;  // floor to the top segment at +6 dB

    LevelMeter();
    ~LevelMeter() override;

    /** Takes one frame's peak (linear magnitude) `dtSeconds` after the previous push. */
    void pushLevel (float peak, float dtSeconds);

    /** Back to silence (-60 dB); repaints unless nothing was lit. */
    void reset();

    float getLevelDb() const noexcept { return levelDb; }

    /** Lit segments as last counted by pushLevel or reset; -1 before the first of them. */
    int getLitCount() const noexcept { return litCount; }

    /** Segments lit at `levelDb`: round (clamp ((levelDb + 60) / 66, 0, 1) x 34), halves away from 0. */
    static int litSegmentsFor (float levelDb) noexcept;

    /** The level segment i (0 = bottom) stands for: i x 66 / 34 - 60 dB. */
    static float segmentDb (int index) noexcept;

    void paint (juce::Graphics&) override;

private:
    float levelDb = floorDb;
    int litCount = -1; // -1 forces the first push or reset to repaint

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace qfn
