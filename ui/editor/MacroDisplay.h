// The macro display: the painted knob for "knub", its wordmark and percentage, and how the mouse and typed text move it.

#pragma once

#include "ui/controls/GestureSliderAttachment.h"
#include "ui/controls/ShadowImageCache.h"
#include "ui/controls/Tween.h"
#include "ui/controls/TypedValueEntry.h"
#include "ui/editor/BypassAnimation.h"
#include "ui/editor/MacroHeat.h"
#include "ui/editor/ParticleOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qfn
{
/** The display well in the middle of the editor: the "KNUB" wordmark, the macro knob with its glow,
    sparks, value arc and pointer, and the macro's percentage below it. The knob is painted over a
    hidden slider bound to "knub" (0..127): a vertical drag turns it (200 physical pixels for the
    whole range at any scale), a double-click goes back to the loaded preset's value, and a right
    click or a double-click on the percentage opens a typed entry for it.

    The component covers the display well. Its figures are in its own design units (267 x 324,
    scaled by the transform the editor gives it); paint computes them at the place its bounds give
    it in its parent, so the parent's layout alone decides where it sits. Its frames come from the editor's clock through
    advanceFrame(); what changed since the last repaint the editor asked for is reported by
    changesSinceShown(). Colours come from the look-and-feel's active scheme. Message thread only. */
class MacroDisplay : public juce::Component,
                     public juce::TooltipClient
{
public:
    /** The macro knob's centre, design units from the display's top-left: the sparks fly about it,
        and the flying logo of the bypass overlay starts from it. */
    static constexpr juce::Point<float> knobCentre { 134.5f, 159.0f };

    /** The value a parameter stores in the loaded preset, else the fallback. */
    using PresetValue = std::function<double (const juce::String& parameterId, double fallback)>;

    /** Binds the hidden slider to "knub" of `parameters` (when it exists). `bypass` tells the
        paint whether the knob-face logo has flown off; it must outlive this display. */
    MacroDisplay (juce::AudioProcessorValueTreeState& parameters, PresetValue presetValue, const BypassAnimation& bypass);
    ~MacroDisplay() override;

    //==============================================================================
    /** The macro as the hidden slider holds it, 0..127. */
    double getMacroValue() const noexcept;

    /** Sets the macro shown by the slider (the parameter follows asynchronously when notified). */
    void setMacroValue (double knub, juce::NotificationType);

    /** The shown value, heat and output level envelope. */
    MacroHeat& getMacroHeat() noexcept { return heat; }
    const MacroHeat& getMacroHeat() const noexcept { return heat; }

    /** The sparks around the knob. */
    const ParticleOverlay& getParticles() const noexcept { return particles; }

    /** Sparks fly outward (true) or toward the knob; a change clears the ones in flight. */
    void setParticlesOutward (bool outward);

    /** Removes every spark in flight. */
    void clearParticles() noexcept;

    /** The jitter of the percentage and of the wordmark, design units. */
    juce::Point<float> getValueShake() const noexcept { return shakeA; }
    juce::Point<float> getWordmarkShake() const noexcept { return shakeB; }

    //==============================================================================
    /** One frame: the displayed macro and heat (scaled by `outputLevel`, linear), the shake and
        sparks (only with `effectsOn` and not `bypassed`) and the hover and press animations. */
    void advanceFrame (float dtSeconds, bool bypassed, bool effectsOn, float outputLevel);

    /** Since markShown(): a steady change (value, heat, glow, highlight, the entry) wants a repaint
        at once; a moving one (sparks, shake, level) at the frame pacer's rate. */
    struct Changes
    {
        bool steady = false;
        bool moving = false;
    };
    Changes changesSinceShown() const noexcept;

    /** Takes the current state as the one the next repaint shows. */
    void markShown() noexcept;

    //==============================================================================
    /** The knob's and the percentage's hit rectangles in this component's coordinates, as the last
        paint stored them (empty before the first paint). */
    juce::Rectangle<int> getKnobArea() const noexcept;
    juce::Rectangle<int> getValueTextArea() const noexcept;

    /** The highlight of the knob's pointer 0..1: 0.55 max (press, hover) + 0.45 press. */
    float getHighlight() const noexcept;

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

    /** Whether the hover and press animations run toward lit. */
    bool isHoverTurningOn() const noexcept { return hoverTween.forward; }
    bool isPressTurningOn() const noexcept { return pressTween.forward; }

    /** The typed entry over the percentage. */
    void openValueEntry();
    void cancelValueEntry();
    const TypedValueEntry& getValueEntry() const noexcept { return entry; }

    //==============================================================================
    /** The knob and its artwork, the wordmark and the percentage with the scheme's colours. */
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** "KNUB - Knubben your sound" while the mouse is over the knob, else empty. */
    juce::String getTooltip() override;

    /** A jitter offset of up to +-magnitude for an amount above `threshold`; (0, 0) below it. */
    static void shakeOffset (float& x, float& y, float amount, float threshold, float magnitude, juce::Random& rng);

private:
    /** What the last repaint the editor asked for showed; compared exactly. */
    struct Shown
    {
        float macro = -1.0f;
        float rawHeat = -1.0f;
        float wordmarkGlow = -1.0f;
        float highlight = -1.0f;
        int percent = -1;
        bool entryOpen = false;
        juce::Point<float> shakeA, shakeB;
        std::int64_t streakCount = 0;
        std::int64_t boltCount = 0;
        float levelEnvelope = -1.0f;
    };

    Shown currentlyShown() const noexcept;
    bool isOverKnob (juce::Point<float> local) const noexcept;
    bool isOverValueText (juce::Point<float> local) const noexcept;
    void startTweens();
    void rebuildArtwork();
    /** The knob with its glow, shadows, rim and arcs, its figures moved by `corner` (see paint). */
    void paintKnob (juce::Graphics&, const ColourScheme&, juce::Point<float> corner);

    const BypassAnimation& bypass;
    PresetValue presetValue;
    juce::RangedAudioParameter* knubParameter = nullptr;
    juce::Slider slider; // hidden carrier of "knub", 0..127
    std::unique_ptr<GestureSliderAttachment> attachment;
    ParticleOverlay particles;
    MacroHeat heat;
    juce::Random random;
    juce::Point<float> shakeA, shakeB; // percentage and wordmark, design units
    Tween hoverTween, pressTween;
    bool hovered = false;
    bool dragging = false;
    int dragStartY = 0; // physical pixels on the screen
    double dragStartValue = 0.0;
    TypedValueEntry entry;
    juce::Rectangle<int> knobArea, valueTextArea; // stored by paint
    std::unique_ptr<juce::Drawable> knobDrawable, logoDrawable;
    ShadowImageCache knobShadowCache, knobRimCache;
    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroDisplay)
};
} // namespace qfn
