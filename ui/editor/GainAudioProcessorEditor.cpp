// The editor's construction and destruction, and how its children and their callbacks are wired.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "presets/OutsideXml.h"
#include "processor/KnubPrefs.h"
#include "processor/ShiftControl.h"
#include "ui/controls/FrequencyText.h"
#include "ui/controls/ThemedArtwork.h"
#include "ui/editor/EditorCommon.h"

#include <cmath>

using qfn::KnubPrefs;
using qfn::hzToShiftKnob;
using qfn::isShiftOff;
using qfn::loadUserColourSchemes;
using qfn::shiftKnobToDivisionIndex;
using qfn::shiftKnobToHz;
using qfn::syncDivisionAt;
using qfn::syncDivisions;
using qfn::themesDirectory;
using qfn::formatFrequency;
using qfn::parseSignedFrequency;

GainAudioProcessorEditor::GainAudioProcessorEditor (GainAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p), presetGlide (p.parameters, p.presetManager.get())
{
    setLookAndFeel (&lookAndFeel);

    auto& tree = audioProcessor.parameters;
    const auto presetValue = [this] (const juce::String& id, double fallback) { return presetValueFor (id, fallback); };

    // The display is the first child: every other one lies in front of it.
    macroDisplay = std::make_unique<qfn::MacroDisplay> (tree, presetValue, bypass);
    macroDisplay->setComponentID ("macroDisplay");
    addAndMakeVisible (*macroDisplay);

    makeKnob (fuzzKnob, "FUZZ", "%", "Adds some fuzzy noise to your sound");
    makeKnob (wideKnob, "WIDE", "%", "Gives your sound some stereo width");
    makeKnob (dispAmountKnob, "AMOUNT", "%", "Smears sharp hits into a deep swooping tail");
    makeKnob (dispFreqKnob, "FREQ", "Hz", "Where that swoop sits");
    makeKnob (shiftKnob, "SHIFT", "", "Slides the whole sound up or down for a metallic wobble");
    makeKnob (shiftFreqKnob, "X OVER", "Hz", "Keeps everything below this out of the wobble");
    makeKnob (tsAmountKnob, "AMOUNT", "%", "Sharpens or softens the attack of every hit");
    makeKnob (tsSpeedKnob, "SPEED", "%", "How fast the envelope of the transient shaper takes to complete");
    makeKnob (tightKnob, "TIGHT", "%", "Tightens up reverbs or long tails - low is a slow fade, high cuts it off");
    makeKnob (inGainKnob, "IN", "dB", "Level going into the plugin");
    makeKnob (outGainKnob, "OUT", "dB", "Level coming out of the plugin");
    makeKnob (inHpKnob, "IN HP", "Hz", "Cuts the lows before the effects");
    makeKnob (inLpKnob, "IN LP", "Hz", "Cuts the highs before the effects");
    makeKnob (outHpKnob, "OUT HP", "Hz", "Cuts the lows on the way out");
    makeKnob (outLpKnob, "OUT LP", "Hz", "Cuts the highs on the way out");
    configureKnobs();
    updateParticleDirection();

    addAndMakeVisible (softClipBadge);
    if (tree.getParameter ("softClip") != nullptr)
        softClipAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "softClip", softClipBadge);

    updateTooltipWindow();

    addAndMakeVisible (syncBadge);
    if (tree.getParameter ("shift_sync") != nullptr)
        syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "shift_sync", syncBadge);
    syncBadge.setTooltip ("SYNC - Locks the wobble to your project tempo");
    syncBadge.onClick = [this] {
        // The SHIFT text switches between hertz and note divisions.
        auto& shift = *knobs[shiftKnob];
        shift.updateTooltip();
        shift.repaint();
    };

    settingsCog.onClick = [this] { showSettingsMenu(); };
    addAndMakeVisible (settingsCog);

    addAndMakeVisible (brandBadge);
    brandBadge.onClick = [this] { toggleBypass(); };
    brandBadge.isBypassed = [this] {
        const auto* bypassParameter = audioProcessor.parameters.getParameter ("bypass");
        return bypassParameter != nullptr && bypassParameter->getValue() > 0.5f;
    };

    if (auto* manager = audioProcessor.presetManager.get())
    {
        presetBar = std::make_unique<qfn::PresetBrowser> (*manager);
        addAndMakeVisible (*presetBar);
        manager->setOnBeforeLoad ([this] {
            audioProcessor.handleBeforePresetLoad();
            presetGlide.takeSnapshot();
        });
        manager->onChanged = [this] { startPresetGlides(); };
    }

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    inputReadout.setMeter (&inputMeter);
    inputReadout.repaint();
    outputReadout.setMeter (&outputMeter);
    outputReadout.repaint();
    addAndMakeVisible (inputReadout);
    addAndMakeVisible (outputReadout);

    erosionPad = std::make_unique<qfn::ErosionPad> (tree);
    erosionPad->setTooltip ("FUZZ TONE - Shapes the noise at the head of the fuzz chain. Left/right is frequency, "
                            "up/down is the FUZZ amount, wheel or command-drag sets the width.");
    addAndMakeVisible (*erosionPad);

    advancedPanel = std::make_unique<qfn::AdvancedPanel> (tree);
    if (audioProcessor.getSampleRate() > 0.0)
        advancedPanel->setSampleRate (audioProcessor.getSampleRate());
    advancedPanel->setScopeRing (&audioProcessor.scopeRing);
    addChildComponent (*advancedPanel);

    glass = std::make_unique<qfn::ScreenGlass>();
    glass->setStyle (qfn::ScreenGlass::sheenStyle);
    glass->setOpaque (false);
    glass->setInterceptsMouseClicks (false, false);
    addChildComponent (*glass);

    advancedToggle.setTooltip ("ADVANCED - Explore more settings");
    advancedToggle.onClick = [this] { toggleAdvancedPanel(); };
    addAndMakeVisible (advancedToggle);

    mixSlider = std::make_unique<qfn::TextSlider> (tree, "mix", "MIX");
    mixSlider->setTooltip ("MIX - Blends the processed sound back in with the original");
    mixSlider->setDefaultValueProvider (presetValue);
    addAndMakeVisible (*mixSlider);

    drySlider = std::make_unique<qfn::TextSlider> (tree, "dry_gain", "DRY");
    drySlider->setValueKind (qfn::TextSlider::decibelKind);
    drySlider->repaint();
    drySlider->setTooltip ("DRY - Adjusts the gain of the unprocessed signal in the MIX blend. Does nothing at MIX 100 %");
    drySlider->setDefaultValueProvider (presetValue);
    addAndMakeVisible (*drySlider);

    addAndMakeVisible (resizeGrip);

    // Over everything, the grip included.
    bypassOverlay = std::make_unique<qfn::BypassOverlay> (bypass, brandBadge, macroDisplay->getMacroHeat());
    bypassOverlay->setComponentID ("bypassOverlay");
    addAndMakeVisible (*bypassOverlay);
    resizeGrip.getTargetHeight = [this] { return getHeight(); };
    resizeGrip.setTargetHeight = [this] (int height) { applyGripHeight (height); };

    // How each child is found from outside the editor.
    const std::initializer_list<std::pair<juce::Component*, const char*>> componentIds {
        { &softClipBadge, "softClipBadge" }, { &syncBadge, "syncBadge" },       { &settingsCog, "settingsCog" },
        { &brandBadge, "brandBadge" },       { presetBar.get(), "presetBar" },  { &inputMeter, "inputMeter" },
        { &outputMeter, "outputMeter" },     { &inputReadout, "inputReadout" }, { &outputReadout, "outputReadout" },
        { erosionPad.get(), "erosionPad" },  { advancedPanel.get(), "advancedPanel" }, { glass.get(), "glass" },
        { &advancedToggle, "advancedToggle" }, { mixSlider.get(), "mixSlider" }, { drySlider.get(), "drySlider" },
        { &resizeGrip, "resizeGrip" },
    };
    for (const auto& [child, id] : componentIds)
        if (child != nullptr)
            child->setComponentID (id);

    setResizable (true, false);

    {
        const auto prefs = KnubPrefs::get();
        panelSlide.snapTo (prefs->file->getBoolValue ("advancedOpen", true));
        advancedPanel->setVisible (panelSlide.isOpen());
        advancedToggle.setOpen (panelSlide.isOpen());

        updateSizeLimits (false);
        // Only a finite number counts: the framework's text conversion would turn "nan" into NaN.
        setEditorScale ((float) qfn::OutsideXml::finiteNumber (prefs->file->getValue ("editorScale")).value_or (1.0));
    }
    updateAspectRatio();

    loadUserColourSchemes (themesDirectory ("KNUB", "Quillfern"));
    applyTheme (audioProcessor.colourSchemeIndex.load());

    startTimer (frameIntervalMs);
    restartFrameClock (qfn::editor::clockSeconds());
}

GainAudioProcessorEditor::~GainAudioProcessorEditor()
{
    stopTimer();

    // An open settings menu refers to this editor's look-and-feel: it closes first (its result
    // handler then finds no editor and does nothing).
    if (settingsCog.isMenuOpen())
        juce::PopupMenu::dismissAllActiveMenus();

    tooltipWindow.reset();
    setLookAndFeel (nullptr);

    // The processor and its library outlive the editor: nothing of the editor may be called later.
    if (auto* manager = audioProcessor.presetManager.get())
    {
        manager->onChanged = nullptr;
        manager->setOnBeforeLoad ([&owner = audioProcessor] { owner.handleBeforePresetLoad(); });
    }
}

void GainAudioProcessorEditor::makeKnob (int slot, const juce::String& label, const juce::String& unit,
                                         const juce::String& tooltip)
{
    const juce::String parameterId (knobParameterIds[(size_t) slot]);
    // The knob sets up its inner slider (rotary, no text box, invisible, click-through), its cursor
    // and its name itself.
    auto knob = std::make_unique<qfn::KnubKnob> (label, unit);
    knob->attachToParameter (audioProcessor.parameters, parameterId);
    knob->updateTooltip();

    auto& stored = knobs[(size_t) slot];
    stored = std::move (knob);
    stored->setComponentID (parameterId);
    stored->setDescription (tooltip);
    stored->defaultValueProvider = [this] (const juce::String& id, double fallback) { return presetValueFor (id, fallback); };
    addAndMakeVisible (*stored);
}

void GainAudioProcessorEditor::configureKnobs()
{
    for (int slot : { inHpKnob, inLpKnob, outHpKnob, outLpKnob })
        knobs[(size_t) slot]->setVisible (false); // laid out with the others, never shown

    using Behaviour = qfn::KnubKnob::Behaviour;

    const auto decibelText = [] (double value) { return juce::String (value, 1) + " dB"; };
    for (int slot : { inGainKnob, outGainKnob })
    {
        auto& knob = *knobs[(size_t) slot];
        Behaviour gain;
        gain.bipolar = true;
        gain.detentValue = 0.0;
        gain.detentRadius = 0.5;
        knob.setBehaviour (gain);
        knob.textFromValue = decibelText;
        knob.repaint();
    }

    Behaviour plusMinus;
    plusMinus.endMarks = 1;
    knobs[dispAmountKnob]->setBehaviour (plusMinus);

    Behaviour inParameterRange;
    inParameterRange.useParameterRange = true;
    knobs[dispFreqKnob]->setBehaviour (inParameterRange);
    knobs[shiftFreqKnob]->setBehaviour (inParameterRange);

    {
        Behaviour amount;
        amount.endMarks = 1;
        amount.bipolar = true;
        amount.detentValue = 0.0;
        amount.detentRadius = 2.5;
        knobs[tsAmountKnob]->setBehaviour (amount);
    }

    {
        auto& knob = *knobs[tsSpeedKnob];
        knob.setBehaviour (inParameterRange);
        knob.textFromValue = [] (double value) {
            return (value < 100.0 ? juce::String (value, 1) : juce::String ((long long) std::llround (value))) + " %";
        };
        knob.repaint();
    }

    {
        // The OFF detent is a sliver of 0.0315 knob units (0.5 Hz either side of 64).
        auto& knob = *knobs[shiftKnob];
        Behaviour shift;
        shift.bipolar = true;
        shift.endMarks = 2;
        shift.detentValue = 64.0;
        shift.detentRadius = 0.03150177001953125;
        shift.dragCurve = 2.5;
        knob.setBehaviour (shift);
        knob.textFromValue = [this] (double value) { return shiftValueText (value); };
        knob.valueFromText = [this] (const juce::String& text) { return shiftValueFromText (text); };
        knob.repaint();
    }

    knobs[wideKnob]->onValueChange = [this] { updateParticleDirection(); };
}

void GainAudioProcessorEditor::updateParticleDirection()
{
    macroDisplay->setParticlesOutward (knobs[wideKnob]->getNormalisedValue() > 0.0);
}

void GainAudioProcessorEditor::toggleBypass()
{
    auto* bypassParameter = audioProcessor.parameters.getParameter ("bypass");
    if (bypassParameter == nullptr)
        return;

    const auto bypassed = bypassParameter->getValue() > 0.5f;
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
    bypassParameter->endChangeGesture();
    repaint();
}

void GainAudioProcessorEditor::toggleAdvancedPanel()
{
    const auto startsFromRest = panelSlide.toggle();
    const auto open = panelSlide.isOpen();
    advancedToggle.setOpen (open);

    // Also visible while closing, so the closing animation shows it.
    advancedPanel->setVisible (true);
    if (open)
        advancedPanel->refresh();

    KnubPrefs::get()->file->setValue ("advancedOpen", open);

    if (startsFromRest)
    {
        panelStartScale = editorScale;
        updateSizeLimits (true);
    }
    resized();
}

bool GainAudioProcessorEditor::isShiftSynced() const
{
    const auto* sync = audioProcessor.parameters.getParameter ("shift_sync");
    return sync != nullptr && sync->getValue() > 0.5f;
}

juce::String GainAudioProcessorEditor::shiftValueText (double value) const
{
    const auto knob = (float) value;
    const auto hz = shiftKnobToHz (knob);
    if (std::abs (hz) < 0.5f)
        return "OFF";

    const juce::String sign = knob > 64.0f ? "+" : "-";
    if (isShiftSynced())
        return sign + syncDivisionAt (shiftKnobToDivisionIndex (knob)).label;

    return sign + formatFrequency (std::abs (hz));
}

double GainAudioProcessorEditor::shiftValueFromText (const juce::String& typed) const
{
    constexpr double off = 64.0;
    const auto text = typed.trim();
    if (text.isEmpty() || text.equalsIgnoreCase ("off"))
        return off;

    if (isShiftSynced())
    {
        // Division labels compare without spaces and case; the first typed character gives the side.
        const auto wanted = text.trimCharactersAtStart ("+-").removeCharacters (" ").toUpperCase();
        for (int i = 0; i < (int) syncDivisions.size(); ++i)
        {
            if (juce::String (syncDivisions[(size_t) i].label).removeCharacters (" ").toUpperCase() == wanted)
            {
                const auto offset = ((double) i + 0.5) / (double) syncDivisions.size() * 63.0;
                return text.startsWithChar ('-') ? off - offset : off + offset;
            }
        }
        return off;
    }

    // Text without a number reads as 0 Hz, which is OFF.
    const auto hz = (float) parseSignedFrequency (text).value_or (0.0);
    auto knob = hzToShiftKnob (hz);

    // A typed frequency other than 0 never lands on OFF: it takes the nearest step off the detent.
    if (hz != 0.0f && isShiftOff (knob))
    {
        const auto smallest = hzToShiftKnob (0.5f) - 64.0f;
        knob = hz < 0.0f ? 64.0f - smallest : 64.0f + smallest;
    }
    return knob;
}

void GainAudioProcessorEditor::updateTooltipWindow()
{
    const auto enabled = KnubPrefs::get()->file->getBoolValue ("tooltips", true);
    if (! enabled)
    {
        tooltipWindow.reset();
        return;
    }

    if (tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 120);
        tooltipWindow->setName ("tooltip");
        tooltipWindow->setComponentID ("tooltip");
        tooltipWindow->setLookAndFeel (&lookAndFeel);
    }
}
