#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/TypedValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qfn
{
/** A flat strip with a label and a value ("MIX 50 %", "DRY +1.5 dB") that edits one parameter
    directly, with its own gestures: a vertical drag (160 px cover the range; shift drags in fine
    steps of 1 % or 0.1 dB per 8 px, a change of shift re-anchors the drag), a typed-value entry on a
    double click over the value, and an immediate reset to the default on a double click elsewhere.

    It does not listen to the parameter: the editor's frame timer calls refresh(), which repaints
    when the value moved. Message thread only. */
class TextSlider : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    /** Looks `parameterID` up in `state` (a missing ID leaves the strip inert: every mouse action
        does nothing and the value reads 0). The component name is the label. */
    TextSlider (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& labelText);
    /** Ends the gesture of a drag still in progress. */
    ~TextSlider() override;

    /** Reads the parameter's normalised value and repaints when it moved by more than 1e-4 since it
        was last shown. The editor's frame timer calls it on every tick. */
    void refresh();

    /** The value a reset double click sets, asked with the parameter ID and the parameter's own
        default (plain units); the answer is clamped to the range. */
    void setDefaultValueProvider (std::function<double (const juce::String& parameterID, double defaultValue)> provider);

    /** The text of a plain value: decibels with one decimal and a sign ("+1.5 dB", "0.0 dB",
        "-12.0 dB"; |x| < 0.05 reads 0.0); percent as a whole number ("50 %"). */
    juce::String formatValue (float plainValue) const;

    /** formatValue of the value last shown (0 without a parameter). */
    juce::String getValueText() const;

    /** The part of the strip whose double click opens the typed entry: the value column widened
        by 12 px to its left. */
    juce::Rectangle<float> getValueArea() const;

    /** Commits the open entry: "%", blanks and the letters of "dB" are dropped, the number is
        clamped to the range and snapped, and set in one gesture; then the entry closes. Text
        without a number reads 0. Text left as the entry showed it closes the entry without a
        gesture or a change. Nothing when no entry is open. */
    void commitTextEntry();

    /** Closes the open entry without changing the value (the committer goes first), and repaints. */
    void closeTextEntry();

    juce::TextEditor* getTextEntry() const noexcept { return textEntry.getField(); }
    OutsideClickCommitter* getOutsideClickCommitter() const noexcept { return textEntry.getOutsideClickCommitter(); }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    bool isDragging() const noexcept { return dragging; }
    bool isHovered() const noexcept { return hovered; }

    static constexpr int percentKind = 0;
    static constexpr int decibelKind = 1;

    static constexpr float fontHeight = 11.0f;
    static constexpr float coarseDragPixels = 160.0f; // a coarse drag of this length covers the range
    static constexpr double fineStepsPerPixel = 0.125;  // one fine step per 8 px
    static constexpr const char* entryCharacters = "0123456789.-+ %";

    /** How the value reads: percentKind or decibelKind; repaints on a change. */
    void setValueKind (int newKind);
    int getValueKind() const noexcept { return valueKind; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    /** Where the label, the value text and the value area sit (shared by paint and the hit test). */
    struct Layout
    {
        juce::Rectangle<float> valueText, labelText, valueArea;
    };

    Layout computeLayout() const;
    juce::Font getFont() const;
    float legalValueAt (float normalised) const;
    void beginDrag (const juce::MouseEvent&);
    void openTextEntry();
    void setValueAsGesture (float plainValue);
    void applyTypedText (const juce::String&);

    juce::String label;
    juce::RangedAudioParameter* parameter = nullptr; // not owned
    int valueKind = percentKind;
    std::function<double (const juce::String&, double)> defaultValueProvider;
    float shownValue = 0.0f;          // normalised value last shown
    float dragStartY = 0.0f;          // mouse y at the drag anchor, integer pixels
    float dragStartNormalised = 0.0f;
    float dragStartValue = 0.0f;      // plain, snapped to a legal value
    bool fineMode = false;
    bool dragging = false;
    bool hovered = false;

    qfn::TypedValueEntry textEntry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextSlider)
};
} // namespace qfn
