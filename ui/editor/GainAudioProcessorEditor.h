#pragma once

#include "presets/ColourScheme.h"
#include "processor/GainAudioProcessor.h"
#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/AdvancedToggle.h"
#include "ui/controls/BrandBadge.h"
#include "ui/controls/CornerResizeGrip.h"
#include "ui/controls/ErosionPad.h"
#include "ui/controls/GestureSliderAttachment.h"
#include "ui/controls/KnubKnob.h"
#include "ui/controls/KnubLnF.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/MeterReadout.h"
#include "ui/controls/PresetBrowser.h"
#include "ui/controls/SettingsCog.h"
#include "ui/controls/ShadowImageCache.h"
#include "ui/controls/SoftClipBadge.h"
#include "ui/controls/SyncBadge.h"
#include "ui/controls/TextSlider.h"
#include "ui/controls/Tween.h"
#include "ui/controls/TypedValueEntry.h"
#include "ui/editor/BypassAnimation.h"
#include "ui/editor/EffectFramePacer.h"
#include "ui/editor/MacroHeat.h"
#include "ui/editor/PanelSlide.h"
#include "ui/editor/ParticleOverlay.h"
#include "ui/editor/PresetGlide.h"
#include "ui/editor/ScreenGlass.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

/** The plug-in's editor window. Everything is laid out in one logical space 700 units wide and
    358 units high (683 with the advanced panel open) and scaled by one factor, `editorScale`
    (0.7..2.5). The central macro knob is painted by the editor itself over a hidden slider bound to
    "knub"; every other control is a child. A 16 ms timer is the editor's only clock: it polls the
    processor, advances the animations and decides what to repaint.

    While the editor lives it owns the preset library's change callback and wraps its before-load
    hook (the processor's own action first, then the snapshot the preset glides start from); the
    destructor hands both back to the processor, which outlives the editor. Message thread only. */
class GainAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::TooltipClient,
                                 public juce::Timer
{
public:
    explicit GainAudioProcessorEditor (GainAudioProcessor&);
    ~GainAudioProcessorEditor() override;

    //==============================================================================
    // Macro knob interaction.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** "KNUB - Knubben your sound" while the mouse is over the macro knob, else empty. */
    juce::String getTooltip() override;

    /** One 16 ms frame on the editor's clock: advanceFrame with the current time. */
    void timerCallback() override;

    /** One frame at `nowSeconds` on the monotonic clock: glides, the panel animation, the bypass
        fade with its label blink and flying logo, macro heat and level envelope, shake, particles,
        meters, the polling children, knob dimming, the macro Tweens, then the repaint decision and
        its dirty rectangle. */
    void advanceFrame (double nowSeconds);

    //==============================================================================
    // Construction and wiring.

    /** Activates colour scheme `index` (clamped to the registry) on the processor, the
        look-and-feel and every child, and repaints. */
    void applyTheme (int index);

    /** Creates or deletes the tooltip window to match the setting "tooltips" (default on). */
    void updateTooltipWindow();

    /** The value of `parameterId` stored in the currently loaded preset, else `fallback`. */
    double presetValueFor (const juce::String& parameterId, double fallback) const;

    /** Advances the running preset glides; renames the preset bar when the last load settled. */
    void stepParameterGlides();

    /** The glides of the last preset load. */
    const qfn::PresetGlide& getPresetGlide() const noexcept { return presetGlide; }

    /** The bypass overlay's fade, label blink and flying logo, as the frames advance them and the
        paint shows them. */
    qfn::BypassAnimation& getBypassAnimation() noexcept { return bypass; }
    const qfn::BypassAnimation& getBypassAnimation() const noexcept { return bypass; }

    /** The macro display's shown value, heat and output level envelope. */
    qfn::MacroHeat& getMacroHeat() noexcept { return macroHeat; }
    const qfn::MacroHeat& getMacroHeat() const noexcept { return macroHeat; }

    /** The advanced panel's open/close slide. */
    const qfn::PanelSlide& getPanelSlide() const noexcept { return panelSlide; }

    //==============================================================================
    // Layout and scaling.

    /** Sets `editorScale` (clamped to 0.7..2.5) and resizes the window to 700 x H logical units at
        that scale, keeping its position. */
    void setEditorScale (float newScale);

    /** The constrainer's fixed aspect ratio 700 : H. */
    void updateAspectRatio();

    /** Resize limits: free between 490..1750 x 250..1707 while the panel animates; otherwise
        490..1750 wide, 0.7 H..2.5 H high, with the ratio 700 : H. */
    void updateSizeLimits (bool animating);

    /** The logical height H = 358 + round (325 x the panel slide's amount). */
    int logicalHeight() const noexcept;

    /** The macro knob's repaint rectangle in physical pixels (it follows the flying logo while
        bypassed). */
    juce::Rectangle<int> knobRepaintArea() const;

    //==============================================================================
    // Settings menu.

    /** Builds the settings menu and shows it at the cog; the result goes to handleSettingsMenuResult. */
    void showSettingsMenu();

    /** The settings menu as shown (IDs: 1 VFX, 6 tooltips, 100 + i schemes, 200 + order
        oversampling, 400 + row animation rates). */
    juce::PopupMenu buildSettingsMenu();

    /** Applies one chosen item; 0 or an unknown ID only closes the cog's open state. */
    void handleSettingsMenuResult (int result);

    //==============================================================================
    // Macro knob interaction (typed entry and animations).
    void openMacroValueEntry();
    void commitMacroValueEntry();
    void closeMacroValueEntry();
    void startMacroTweens();

    /** The macro knob highlight 0..1: 0.55 max (press, hover) + 0.45 press, from the two Tweens. */
    float macroHighlight() const noexcept;

    /** Whether a physical editor position lies in the macro knob's or its value text's hit
        rectangle (logical units, as the last paint stored them). */
    bool isOverMacroKnob (juce::Point<float> physical) const noexcept;
    bool isOverMacroValue (juce::Point<float> physical) const noexcept;

    //==============================================================================
    // Painting.
    void drawBackground (juce::Graphics&, float width, float height, const qfn::ColourScheme&, float physicalScale);
    void drawWells (juce::Graphics&, const qfn::ColourScheme&);
    void drawSoftClipLabel (juce::Graphics&, const qfn::ColourScheme&);
    void drawMacroDisplay (juce::Graphics&, const qfn::ColourScheme&);

    /** Where the "BYPASSED" label goes, in logical units. */
    juce::Rectangle<float> bypassedLabelBounds() const;

    //==============================================================================
    // Frame-timer helpers.

    /** A jitter offset of up to +-magnitude for an amount above `threshold`; (0, 0) below it. */
    static void shakeOffset (float& x, float& y, float amount, float threshold, float magnitude, juce::Random& rng);

    /** Dims a component to 0.42 + 0.58 x amount (amount clamped to 0..1); nothing for null. */
    static void setFadedAlpha (juce::Component* component, float amount);

    /** The accent colour of `role` (0..3) for a scheme: a fixed colour for some built-in schemes,
        else the scheme's primary with its hue shifted (turns) and saturation and brightness scaled. */
    static juce::Colour themeAccentColour (const qfn::ColourScheme& scheme, int role, float hueShift,
                                           float saturationFactor, float brightnessFactor);

    //==============================================================================
    /** Knob slots, in this order. */
    enum KnobSlot
    {
        fuzzKnob, wideKnob, dispAmountKnob, dispFreqKnob, shiftKnob, shiftFreqKnob, tsAmountKnob, tsSpeedKnob,
        tightKnob, inGainKnob, outGainKnob, inHpKnob, inLpKnob, outHpKnob, outLpKnob, numKnobs
    };

    static constexpr int logicalWidth = 700;
    static constexpr int closedHeight = 358;
    static constexpr int panelHeight = 325;
    static constexpr float minimumScale = 0.7f;
    static constexpr float maximumScale = 2.5f;
    static constexpr int frameIntervalMs = 16;
    static constexpr int glideDurationMs = qfn::PresetGlide::defaultDurationMs;
    static constexpr double backgroundCacheHoldOff = 0.25; // seconds after a resize without the background cache

    /** What the last requested repaint showed; compared field by field (exactly) by the timer. */
    struct PaintedFrame
    {
        float macro = -1.0f;
        float rawHeat = -1.0f;
        float wordmarkGlow = -1.0f;
        float highlight = -1.0f;
        int percent = -1;
        juce::Point<float> shakeA, shakeB;
        std::int64_t streakCount = 0;
        std::int64_t boltCount = 0;
        bool entryOpen = false;
        bool labelLit = false;
        float levelEnvelope = -1.0f;
        double time = 0.0;
    };

    /** The bypass vignette's cache key: editor size and the brand badge's bounds, physical pixels. */
    struct VignetteKey
    {
        int width = 0, height = 0;
        juce::Rectangle<int> badge;
        bool operator== (const VignetteKey& o) const noexcept { return width == o.width && height == o.height && badge == o.badge; }
        bool operator!= (const VignetteKey& o) const noexcept { return ! (*this == o); }
    };

    //==============================================================================
    // Members in declaration order (the constructor builds them in this order; destruction runs
    // backwards, so each attachment goes before the control it attaches).

    bool macroHovered = false;
    juce::Point<float> shakeA, shakeB; // jitter offsets of the value text and the wordmark, logical units
    const qfn::ColourScheme* scheme = nullptr; // null: registry entry 0

    GainAudioProcessor& processor;
    KnubLnF lookAndFeel;
    juce::Slider macroSlider; // hidden carrier of "knub", 0..127
    std::array<std::unique_ptr<KnubKnob>, numKnobs> knobs;
    SoftClipBadge softClipBadge;
    SyncBadge syncBadge;
    SettingsCog settingsCog;
    BrandBadge brandBadge;
    CornerResizeGrip resizeGrip;
    float editorScale = 1.0f; // physical pixels per logical unit
    qfn::PresetGlide presetGlide;
    std::unique_ptr<PresetBrowser> presetBar;    // null without a preset library
    ParticleOverlay particles;
    LevelMeter inputMeter, outputMeter;
    MeterReadout inputReadout, outputReadout;
    std::unique_ptr<AdvancedPanel> advancedPanel;
    std::unique_ptr<ScreenGlass> glass;
    std::unique_ptr<ErosionPad> erosionPad;
    AdvancedToggle advancedToggle;
    std::unique_ptr<TextSlider> mixSlider, drySlider;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow; // only while tooltips are on
    std::unique_ptr<qfn::GestureSliderAttachment> macroAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> softClipAttachment, syncAttachment;
    std::unique_ptr<juce::Drawable> knobDrawable, logoDrawable;
    juce::Rectangle<int> lastKnobArea;                 // physical pixels
    std::array<std::unique_ptr<juce::Drawable>, 4> logoVariants; // text, primary, secondary, fxAccent
    juce::Image grainImage;
    juce::Colour grainColour;
    juce::Image backgroundCache;
    const qfn::ColourScheme* backgroundCacheScheme = nullptr;
    double lastResizeTime = 0.0;                       // seconds, on clockSeconds()
    double lastTickTime = 0.0;                         // seconds, on clockSeconds()
    PaintedFrame lastPainted;
    juce::Rectangle<int> macroKnobArea, macroValueArea; // logical units
    juce::Image vignette;
    bool draggingMacro = false;
    Tween macroHoverTween;
    Tween macroPressTween;
    qfn::TypedValueEntry macroEntry;

private:
    void makeKnob (int slot, const juce::String& parameterId, const juce::String& label, const juce::String& unit,
                   const juce::String& tooltip);
    void configureKnobs();
    void updateParticleDirection();
    void decideRepaint (double nowSeconds, bool bypassed);
    void toggleBypass();
    void toggleAdvancedPanel();
    void applyGripHeight (int physicalHeight);
    void startPresetGlides();
    juce::String shiftValueText (double value) const;
    double shiftValueFromText (const juce::String& text) const;
    bool isShiftSynced() const;

    // State no other class reads: built after the members above, destroyed before them.
    qfn::PanelSlide panelSlide;
    float panelStartScale = 1.0f;  // editorScale when the panel animation started
    bool settingScale = false;     // the editor is setting its own size: resized keeps editorScale
    qfn::BypassAnimation bypass;
    qfn::EffectFramePacer framePacer;
    qfn::MacroHeat macroHeat;
    juce::Random random;
    VignetteKey vignetteKey;
    int dragStartY = 0;           // physical pixels
    double dragStartValue = 0.0;
    ShadowImageCache knobShadowCache, knobRimCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainAudioProcessorEditor)
};
