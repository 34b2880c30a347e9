#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/GestureSliderAttachment.h"
#include "ui/controls/Tween.h"
#include "ui/controls/TypedValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace qfn
{
/** The editor's rotary control for one plug-in parameter: a drawn knob (track arc, value arc, body,
    cap, pointer) over a label band that shows the label at rest and the value text while the knob
    is hovered or dragged.

    The value lives in an invisible inner slider that an attachment binds to the parameter; every
    change the knob makes goes through that slider with an asynchronous notification, and the
    attachment forwards it to the parameter on a later message-loop turn as one complete gesture
    (begin, set, end). The knob never opens or closes a parameter gesture itself.

    Mouse: a vertical drag edits the value (200 px cover the range; shift drags in fine steps of one
    step per 8 px; a change of shift re-anchors the drag so it never jumps); a right click, or a
    double click in the label band, opens a typed-value entry; a double click elsewhere glides to
    the default value over 180 ms. The knob takes the frames of the editor's FrameClock only while a
    hover/press animation or a glide moves; each frame advances them to the frame's time and asks
    for the repaint. Without a clock above it (FrameClock::findFor) the animations snap to their
    end and a glide sets its target at once.

    The editor sets the knob's geometry and behaviour through their setters. Message thread only. */
class KnubKnob : public juce::Component,
                 public juce::SettableTooltipClient,
                 public FrameClock::Animation
{
public:
    /** `unitText` is "Hz", "%", "dB" or anything else (compared case-sensitively); `descriptionText`
        follows the label in the tooltip. The inner slider is created here, unbound. */
    KnubKnob (const juce::String& labelText, const juce::String& unitText, const juce::String& descriptionText = {});
    ~KnubKnob() override;

    /** Binds the inner slider to `parameterID` of `state` with a gesture attachment and keeps the
        parameter for its range, default and ID. An ID the tree lacks leaves the knob unbound
        (no attachment, null `parameter`): drags and the default glide then do nothing. */
    void attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    //==============================================================================
    /** The drawn position 0..1. With the behaviour's `useParameterRange` and a parameter: the parameter range's
        normalised value; otherwise linear in the slider's range (0.5 for an empty range). */
    double getNormalisedValue() const;

    /** The value text: `textFromValue` when set; "Hz" as formatFrequency; "%" as a whole percentage
        of the slider maximum ("50%"); otherwise the nearest integer when within 0.05 of it, else two
        decimals, followed by a blank and the unit when there is one ("-3.50 dB", "0 dB"). */
    juce::String getValueText() const;

    /** Tooltip = "label - description", or the label alone when the description is empty. */
    void updateTooltip();

    /** Opens the typed-value entry over the label band (or centred on the knob when the knob has no
        band), holding the value text, all selected. Nothing when an entry is already open. Return,
        a focus loss or a click outside it commit; Escape cancels. */
    void showTextEntry();

    /** Commits the open entry: parses its text, clamps to the slider's range, sets the value and
        closes the entry. Text left as the entry showed it closes the entry and writes nothing (the
        shown text is rounded, so parsing it back would move the value). Nothing when no entry is
        open, so a late outside-click commit after a Return-key commit is harmless. Without
        `valueFromText`, every knob drops "dB" and "%" and reads the rest as parseSignedFrequency
        does ("2,5k", "2 kHz", "440hz", "-3 dB"); a "%" knob without `textFromValue` takes percent
        of the slider maximum; text without a number reads 0. */
    void parseTypedValue();

    /** Closes the open entry without changing the value (the committer goes first), and repaints. */
    void closeTextEntry();

    /** Recolours the open entry and repaints with the look-and-feel's scheme. */
    void lookAndFeelChanged() override;

    /** The open typed-value entry, or null. */
    juce::TextEditor* getTextEntry() const noexcept { return textEntry.getField(); }

    /** The committer of the open entry, or null. */
    OutsideClickCommitter* getOutsideClickCommitter() const noexcept { return textEntry.getOutsideClickCommitter(); }

    bool isDragging() const noexcept { return dragging; }
    bool isHovered() const noexcept { return hovered; }
    bool isFineMode() const noexcept { return fineMode; }
    bool isGliding() const noexcept { return gliding; }
    double getGlideTarget() const noexcept { return glideTo; }

    //==============================================================================
    /** The drag curve around `pivot` (0..1): span = 1 - pivot above it, pivot below; t = (w - pivot)
        / span; position = pivot + sign(t) |t|^exponent span. Flat near the pivot for exponent > 1;
        the exponent's reciprocal maps a position back. w is returned when the span is 0. */
    static double applyDragCurve (double w, double pivot, double exponent) noexcept;

    /** Candidate fine-drag steps when a custom value text decides the step: a 1-2-5 series. */
    static constexpr std::array<double, 13> fineStepLadder { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                                             0.2, 0.5, 1.0, 2.0, 5.0, 10.0 };

    /** Characters the typed-value entry accepts. */
    static constexpr const char* entryCharacters = "0123456789.,-+/ kKhHzZdDbBOoFfTt%";

    static constexpr float coarseDragPixels = 200.0f; // a coarse drag of this length covers the range
    static constexpr double fineStepsPerPixel = 0.125; // one fine step per 8 px

    //==============================================================================
    /** Where the knob and its label band are drawn, in px. */
    struct Geometry
    {
        float radius = 28.5f;          // R, radius of the track arc
        float labelY = 60.0f;          // top of the label band
        float labelHeight = 15.0f;     // below 8 there is no label band
        float labelFontHeight = 15.0f;
    };

    /** How the value is drawn and dragged. */
    struct Behaviour
    {
        int endMarks = 0;               // 0 none, 1 minus and plus, 2 down and up arrows
        bool bipolar = false;           // value arc starts at 12 o'clock
        bool useParameterRange = false; // drawn position in the parameter's own range
        double detentValue = 0.0;       // a coarse drag snaps to this value ...
        double detentRadius = 0.0;      // ... within this distance; 0: no detent
        double dragCurve = 1.0;         // drag curve exponent; 1 = linear
    };

    /** Sets where the knob is drawn and repaints. */
    void setGeometry (const Geometry& newGeometry);
    const Geometry& getGeometry() const noexcept { return geometry; }

    /** Sets how the value is drawn and dragged and repaints; a drag in progress keeps its anchor. */
    void setBehaviour (const Behaviour& newBehaviour);
    const Behaviour& getBehaviour() const noexcept { return behaviour; }

    //==============================================================================
    /** The value in the inner slider's units (the parameter's plain units when bound). */
    double getValue() const { return slider.getValue(); }

    /** Sets the value through the inner slider (clamped and snapped to its range); a bound knob's
        parameter follows through the attachment. */
    void setValue (double newValue, juce::NotificationType notification);

    /** The inner slider's range and step, for a knob without a parameter (binding sets them from
        the parameter). */
    void setRange (double minimum, double maximum, double interval);
    double getInterval() const { return slider.getInterval(); }

    /** The bound parameter (not owned), null when unbound; and whether an attachment ties it to the
        knob. */
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    bool isAttached() const noexcept { return attachment != nullptr; }

    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getUnit() const noexcept { return unit; }

    /** The text after the label in the tooltip; updates the tooltip. */
    void setDescription (const juce::String& newDescription);
    const juce::String& getDescription() const noexcept { return description; }

    std::function<void()> onValueChange;                      // after every value change of the slider
    std::function<juce::String (double)> textFromValue;       // custom value text
    std::function<double (const juce::String&)> valueFromText; // custom typed-text parser
    std::function<double (const juce::String& parameterID, double defaultValue)> defaultValueProvider;

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One frame at `nowMs`: the moving hover/press Tweens and the glide advance, with a repaint;
        false (leave the clock) once all are at rest. */
    bool advanceAnimation (std::int64_t nowMs) override;

private:
    juce::Slider slider;                                      // holds the value; invisible, ignores clicks
    std::unique_ptr<qfn::GestureSliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;          // not owned; null when unbound
    juce::String label;
    juce::String unit;
    juce::String description;
    Geometry geometry;
    Behaviour behaviour;

    const ColourScheme& activeScheme() const;
    bool hasLabelBand() const noexcept { return geometry.labelHeight >= 8.0f; }
    float knobCentreY() const noexcept;
    double getPivot() const;
    double fineStepFor (double start) const;
    void beginDrag (const juce::MouseEvent&);
    void setSliderValue (double value);
    qfn::TypedValueEntry::Options textEntryOptions (const juce::Font&) const;
    double valueFromTypedText (const juce::String&) const;
    void startAnimation();

    void paintKnob (juce::Graphics&, const ColourScheme&);
    void paintEndMarks (juce::Graphics&, const ColourScheme&);
    void paintText (juce::Graphics&, const ColourScheme&);

    bool dragging = false;
    bool hovered = false;
    float dragStartY = 0.0f;          // mouse y at the drag anchor
    double dragStartValue = 0.0;      // slider value at the drag anchor
    double dragStartPosition = 0.0;   // anchor in the drag curve's domain
    bool fineMode = false;            // shift state at the last drag event

    qfn::TypedValueEntry textEntry;

    Tween hoverTween;
    Tween pressTween;

    bool gliding = false;
    double glideFrom = 0.0;
    double glideTo = 0.0;
    std::int64_t glideStartMs = 0;    // the frame clock's time at the glide start
    int glideDurationMs = 180;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnubKnob)
};
} // namespace qfn
