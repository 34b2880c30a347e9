#pragma once

#include "presets/ColourScheme.h"
#include "processor/GainAudioProcessor.h"
#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/AdvancedToggle.h"
#include "ui/controls/CornerResizeGrip.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/GestureSliderAttachment.h"
#include "ui/controls/KnubKnob.h"
#include "ui/controls/KnubLnF.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/MeterReadout.h"
#include "ui/controls/SoftClipBadge.h"
#include "ui/editor/BypassAnimation.h"
#include "ui/editor/BypassOverlay.h"
#include "ui/editor/EditorBackground.h"
#include "ui/editor/EffectFramePacer.h"
#include "ui/editor/HeaderSection.h"
#include "ui/editor/MacroDisplay.h"
#include "ui/editor/MainRowKnobs.h"
#include "ui/editor/PanelSlide.h"
#include "ui/editor/PresetGlide.h"
#include "ui/editor/SettingsMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

/** The plug-in's editor window. Everything is laid out in one logical space 700 units wide and
    358 units high (683 with the advanced panel open) and scaled by one factor, `editorScale`
    (0.7..2.5). Every control is a child, or inside a section that owns, places and fades what lies
    in it (the header, the advanced panel): the macro display in the middle, the bypass overlay on
    top of all. A 16 ms timer runs the editor's frames, and the frame is the clock of its animations:
    it polls the processor, asks each animated child to advance, decides what to repaint, and moves
    the FrameClock that the children's Tweens, hover fades and knob glides run on. (The preset
    glides alone still time themselves on the platform clock, see PresetGlide.)

    While the editor lives it owns the preset library's change callback and wraps its before-load
    hook (the processor's own action first, then the snapshot the preset glides start from); the
    destructor hands both back to the processor, which outlives the editor. Message thread only. */
class GainAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer,
                                 public qfn::FrameClock::Owner
{
public:
    explicit GainAudioProcessorEditor (GainAudioProcessor&);
    ~GainAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One 16 ms frame on the editor's clock: advanceFrame with the current time. */
    void timerCallback() override;

    /** One frame at `nowSeconds` on the monotonic clock: the FrameClock with the child animations
        on it, glides, the panel animation, the bypass fade with its label blink and flying logo,
        the macro display's frame, meters, the polling children and the advanced panel's frame, then
        the repaint decision and its dirty rectangle. */
    void advanceFrame (double nowSeconds);

    //==============================================================================
    // Construction and wiring.

    /** Activates colour scheme `index` (clamped to the registry) on the processor, the
        look-and-feel and every child, and repaints. */
    void applyTheme (int index);

    /** The value of `parameterId` stored in the currently loaded preset, else `fallback`. */
    double presetValueFor (const juce::String& parameterId, double fallback) const;

    /** The bypass overlay's fade, label blink and flying logo, as the frames advance them and the
        paint shows them. Tests set a state through it (a fade, a logo at a place after a number of
        bounces, a throw at a wall) that frames alone reach only after a flight of seconds. */
    qfn::BypassAnimation& getBypassAnimation() noexcept { return bypass; }
    const qfn::BypassAnimation& getBypassAnimation() const noexcept { return bypass; }

    //==============================================================================
    // Layout and scaling.

    /** Sets `editorScale` (clamped to 0.7..2.5) and resizes the window to 700 x H logical units at
        that scale, keeping its position. */
    void setEditorScale (float newScale);

    /** Physical pixels per logical unit. */
    float getEditorScale() const noexcept { return editorScale; }

    /** The macro knob's repaint rectangle in physical pixels (it follows the flying logo while
        bypassed). */
    juce::Rectangle<int> knobRepaintArea() const;

    /** The next frame's step is measured from `nowSeconds` (on the frame clock). The children's
        FrameClock runs on without a jump: its next frame comes as much later as the next frame's
        time is after `nowSeconds`. */
    void restartFrameClock (double nowSeconds) noexcept
    {
        lastTickTime = nowSeconds;
        frameClockOffsetSeconds = (double) frameClock.nowMs() / 1000.0 - nowSeconds;
    }

    /** The clock every child animates on; advanceFrame moves it. */
    qfn::FrameClock& getFrameClock() noexcept override { return frameClock; }

    //==============================================================================
    /** The editor's own knobs, one per row of qfn::editor::mainRowKnobs (the advanced panel owns the
        knobs inside it); a knob's component ID is its parameter ID. */
    static constexpr int numKnobs = (int) std::size (qfn::editor::mainRowKnobs);

    /** The row of WIDE, whose value decides which way the display's particles fly. */
    static constexpr int wideKnob = qfn::editor::mainRowIndexOf (qfn::ids::wdWide);
    static_assert (wideKnob >= 0, "the main row has a WIDE knob");

    static constexpr int logicalWidth = 700;
    static constexpr int closedHeight = 358;
    static constexpr int panelHeight = 325;
    static constexpr float minimumScale = 0.7f;
    static constexpr float maximumScale = 2.5f;
    static constexpr int frameIntervalMs = 16;
    static constexpr int glideDurationMs = qfn::PresetGlide::defaultDurationMs;

private:
    /** Creates or deletes the tooltip window to match the setting settingsKeys::tooltips (default on). */
    void updateTooltipWindow();

    /** Advances the running preset glides; renames the preset bar when the last load settled. */
    void stepParameterGlides();

    /** The constrainer's fixed aspect ratio 700 : H. */
    void updateAspectRatio();

    /** Resize limits: free between 490..1750 x 250..1707 while the panel animates; otherwise
        490..1750 wide, 0.7 H..2.5 H high, with the ratio 700 : H. */
    void updateSizeLimits (bool animating);

    /** The logical height H = 358 + round (325 x the panel slide's amount). */
    int logicalHeight() const noexcept;

    //==============================================================================
    // Members in declaration order (the constructor builds them in this order; destruction runs
    // backwards, so each attachment goes before the control it attaches). Tests find the children
    // by their component IDs.

    GainAudioProcessor& audioProcessor; // the framework's base holds it as a plain AudioProcessor
    qfn::FrameClock frameClock;         // before the children: they may animate from construction on
    qfn::KnubLnF lookAndFeel;
    qfn::SettingsMenu settingsMenu; // reacts through the members below, which live as long as it
    std::array<std::unique_ptr<qfn::KnubKnob>, numKnobs> knobs;
    qfn::SoftClipBadge softClipBadge;
    std::unique_ptr<qfn::HeaderSection> header; // cog, brand badge, preset bar, DRY and MIX
    qfn::CornerResizeGrip resizeGrip;
    float editorScale = 1.0f; // physical pixels per logical unit
    qfn::PresetGlide presetGlide;
    qfn::LevelMeter inputMeter, outputMeter;
    qfn::MeterReadout inputReadout, outputReadout;
    std::unique_ptr<qfn::AdvancedPanel> advancedPanel;
    qfn::AdvancedToggle advancedToggle;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow; // only while tooltips are on
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> softClipAttachment;
    qfn::EditorBackground background;
    double lastTickTime = 0.0;                         // seconds, on clockSeconds()
    double frameClockOffsetSeconds = 0.0;              // the FrameClock's time minus the frames' time

    qfn::SettingsMenu::Reactions settingsMenuReactions();
    void makeKnobs();
    void updateParticleDirection();
    void decideRepaint (double nowSeconds, bool bypassed);
    void toggleBypass();
    void toggleAdvancedPanel();
    void applyGripHeight (int physicalHeight);
    void startPresetGlides();

    // State no other class reads: built after the members above, destroyed before them.
    qfn::PanelSlide panelSlide;
    float panelStartScale = 1.0f;  // editorScale when the panel animation started
    bool settingScale = false;     // the editor is setting its own size: resized keeps editorScale
    qfn::BypassAnimation bypass;
    qfn::EffectFramePacer framePacer;
    std::unique_ptr<qfn::MacroDisplay> macroDisplay;   // reads `bypass`
    std::unique_ptr<qfn::BypassOverlay> bypassOverlay; // reads `bypass`, the header's brand badge and the display's heat
    juce::Rectangle<int> lastKnobArea; // physical pixels
    double lastRepaintTime = 0.0;      // seconds, on the frame clock
    bool lastLabelLit = false;         // what the last repaint showed of the "BYPASSED" label

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainAudioProcessorEditor)
};
