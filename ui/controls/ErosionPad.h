#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/TypedValueEntry.h"
#include "ui/controls/Tween.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace qfn
{
/** The XY pad of the fuzz tone: a log-frequency grid, the response curve of the tone filter and a
    handle whose x is the tone frequency (ids::fuzzToneFreq, 200 Hz to 18 kHz on a log axis) and whose
    y is the FUZZ amount (ids::buzz). A ctrl-drag or the mouse wheel changes the tone width
    (ids::fuzzToneWidth); the power switch in the top-left corner toggles the tone filter
    (ids::fuzzToneOn); a right click on the handle opens a typed frequency entry; a double click on
    the handle resets frequency and width to their defaults.

    The pad edits its parameters directly, with its own gestures (a drag holds buzz, frequency and
    width gestures open from mouse down to mouse up). It does not listen to them: the editor's frame
    timer calls refresh() on every tick. Missing parameters are skipped by every action. Message
    thread only. */
class ErosionPad : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    /** Looks the four parameters up in `state` (each may be missing). */
    explicit ErosionPad (juce::AudioProcessorValueTreeState& state);
    /** Ends the gestures of a drag still in progress. */
    ~ErosionPad() override;

    /** Polls the four parameters; repaints when one moved by more than 1e-5 (normalised) or while
        the switch animations run. Starts the switch animation toward the tone-on state (snapped the
        first time). Called by the editor's frame timer on every tick. */
    void refresh();

    /** The pad area inside the 4 px frame: (4, 4, W - 8, H - 8), never negative. */
    juce::Rectangle<float> getPadArea() const;

    /** The frequency in Hz under x on the log axis of `area` (the axis runs from area.x + 5 to
        area.right - 5; x is clamped to it). */
    static float frequencyAtX (float x, juce::Rectangle<float> area);

    /** The handle in `area`: x on the frequency axis, y from the bottom edge (buzz 0) to 5 px below
        the top edge (buzz 1). */
    juce::Point<float> getHandlePosition (juce::Rectangle<float> area) const;

    /** True when the tone-on parameter exists and is above 0.5. */
    bool isToneOn() const;

    /** Current plain values: missing parameters read 4000 Hz, width 1 and buzz 0. */
    float getFrequency() const;
    float getToneWidth() const;
    float getBuzzNormalised() const;

    /** The readout shown while the handle is dragged or hovered: the frequency followed by
        "   FLAT" when the width has faded the filter out, else "   W " and the width with two
        decimals. */
    juce::String getReadoutText() const;

    /** The drawn tone curve, n + 1 points across `padArea` (n = 2 x width, within 56..400): with the
        tone on a resonance peaking at the handle (height from the bottom edge to `handleY`),
        narrower for narrow widths and flat at the handle's height when the width fades it out;
        with the tone off a flat line at `handleY`. */
    static std::vector<juce::Point<float>> makeCurvePoints (juce::Rectangle<float> padArea, float frequencyHz,
                                                            float toneWidth, bool toneOn, float handleY);

    const qfn::TypedValueEntry& getFrequencyEditor() const noexcept { return frequencyEditor; }
    const Tween& getSwitchTween() const noexcept { return switchTween; }
    bool isDragging() const noexcept { return dragging; }
    bool isWidthMode() const noexcept { return widthMode; }
    bool isHandleHovered() const noexcept { return handleHovered; }
    bool isSwitchHovered() const noexcept { return switchHovered; }

    static constexpr float minimumHz = 200.0f;
    static constexpr float maximumHz = 18000.0f;
    static constexpr float handleReach = 12.0f;          // px around the handle that grab it
    static constexpr float widthDragPixels = 70.0f;      // a width drag of this length covers the range
    static constexpr float wheelWidthPerUnit = 0.6f;     // normalised width per wheel unit
    static const juce::Rectangle<float> switchBounds;    // (4, 4, 15, 15)

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override; // ignored while dragging
    void paint (juce::Graphics&) override;

private:
    void takeDragAnchor (const juce::MouseEvent&);
    void endDrag();                   // ends the three drag gestures; nothing when no drag runs
    void openFrequencyEntry (juce::Point<float> handle);
    void commitFrequencyText (const juce::String& text);
    float distanceToHandle (juce::Point<float> position) const;

    juce::RangedAudioParameter* buzzParameter = nullptr;          // not owned
    juce::RangedAudioParameter* toneFrequencyParameter = nullptr;
    juce::RangedAudioParameter* toneWidthParameter = nullptr;
    qfn::TypedValueEntry frequencyEditor;
    juce::RangedAudioParameter* toneOnParameter = nullptr;
    std::array<float, 4> polledValues { -1.0f, -1.0f, -1.0f, -1.0f }; // buzz, frequency, width, on (normalised)
    Tween switchTween;                // on amount of the switch and of the whole pad
    bool switchTweenStarted = false;
    bool dragging = false;
    bool handleHovered = false;
    bool switchHovered = false;
    Tween switchHoverTween;
    juce::Point<float> dragStart;
    float dragStartBuzz = 0.0f;       // normalised
    float dragStartFrequency = 0.0f;  // Hz
    float dragStartWidth = 0.0f;
    bool widthMode = false;           // ctrl held at the anchor: the drag edits the width

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ErosionPad)
};
} // namespace qfn
