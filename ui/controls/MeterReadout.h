#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** The level of one LevelMeter as text with one decimal ("-12.3"), "-inf" near silence and "--"
    without a meter. Refreshed by the editor's frame timer through update(), which repaints only
    when the text changes. Ignores the mouse. Message thread only. */
class MeterReadout : public juce::Component
{
public:
    MeterReadout();
    ~MeterReadout() override;

    /** The meter whose level is shown (not owned; null shows "--"); takes effect at the next
        update(). */
    void setMeter (const LevelMeter* newMeter) noexcept { meter = newMeter; }
    const LevelMeter* getMeter() const noexcept { return meter; }

    /** Recomputes the text from the meter; repaints when it changed. */
    void update();

    /** The text of the last update (empty before the first). */
    const juce::String& getText() const noexcept { return text; }

    /** The text for a level: "-inf" at or below -59.95 dB, else the level with one decimal and no
        plus sign ("-12.3", "0.0", "4.1"). */
    static juce::String formatLevel (float levelDb);

    void paint (juce::Graphics&) override;

private:
    juce::String currentText() const;

    const LevelMeter* meter = nullptr;

    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterReadout)
};
} // namespace qfn
