// The editor's construction and destruction, and how its children and their callbacks are wired.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "presets/OutsideXml.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterIds.h"
#include "ui/controls/ThemedArtwork.h"
#include "ui/editor/EditorCommon.h"
#include "ui/editor/EditorLayout.h"

using qfn::KnubPrefs;
using qfn::loadUserColourSchemes;
using qfn::themesDirectory;

GainAudioProcessorEditor::GainAudioProcessorEditor (GainAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      settingsMenu (p, lookAndFeel, settingsMenuReactions()),
      presetGlide (p.parameters, p.presetManager.get()),
      // The one place the knob's centre is needed in the editor's units: the flying logo starts there.
      bypass (qfn::editor::layout::display.getPosition().toFloat() + qfn::MacroDisplay::knobCentre)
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
    makeKnob (inGainKnob, "IN", "dB", "Level going into the plugin");
    makeKnob (outGainKnob, "OUT", "dB", "Level coming out of the plugin");
    makeKnob (inHpKnob, "IN HP", "Hz", "Cuts the lows before the effects");
    makeKnob (inLpKnob, "IN LP", "Hz", "Cuts the highs before the effects");
    makeKnob (outHpKnob, "OUT HP", "Hz", "Cuts the lows on the way out");
    makeKnob (outLpKnob, "OUT LP", "Hz", "Cuts the highs on the way out");
    configureKnobs();
    updateParticleDirection();

    addAndMakeVisible (softClipBadge);
    if (tree.getParameter (qfn::ids::softClip) != nullptr)
        softClipAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, qfn::ids::softClip, softClipBadge);

    updateTooltipWindow();

    qfn::HeaderSection::Callbacks headerCallbacks;
    headerCallbacks.settingsClicked = [this] {
        header->setSettingsMenuOpen (true);
        settingsMenu.showAt (header->getSettingsMenuTarget());
    };
    headerCallbacks.badgeClicked = [this] { toggleBypass(); };
    headerCallbacks.isBypassed = [this] {
        const auto* bypassParameter = audioProcessor.parameters.getParameter (qfn::ids::bypass);
        return bypassParameter != nullptr && bypassParameter->getValue() > 0.5f;
    };
    header = std::make_unique<qfn::HeaderSection> (tree, audioProcessor.presetManager.get(), presetValue, std::move (headerCallbacks));
    header->setComponentID ("header");
    addAndMakeVisible (*header);

    if (auto* manager = audioProcessor.presetManager.get())
    {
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

    advancedPanel = std::make_unique<qfn::AdvancedPanel> (tree, presetValue);
    if (audioProcessor.getSampleRate() > 0.0)
        advancedPanel->setSampleRate (audioProcessor.getSampleRate());
    advancedPanel->setScopeRing (&audioProcessor.scopeRing);
    addChildComponent (*advancedPanel);

    advancedToggle.setTooltip ("ADVANCED - Explore more settings");
    advancedToggle.onClick = [this] { toggleAdvancedPanel(); };
    addAndMakeVisible (advancedToggle);

    addAndMakeVisible (resizeGrip);

    // Over everything, the grip included.
    bypassOverlay = std::make_unique<qfn::BypassOverlay> (bypass, header->getBrandBadge(), macroDisplay->getMacroHeat());
    bypassOverlay->setComponentID ("bypassOverlay");
    addAndMakeVisible (*bypassOverlay);
    resizeGrip.getTargetHeight = [this] { return getHeight(); };
    resizeGrip.setTargetHeight = [this] (int height) { applyGripHeight (height); };

    // How each child is found from outside the editor.
    const std::initializer_list<std::pair<juce::Component*, const char*>> componentIds {
        { &softClipBadge, "softClipBadge" }, { &inputMeter, "inputMeter" },         { &outputMeter, "outputMeter" },
        { &inputReadout, "inputReadout" },   { &outputReadout, "outputReadout" },   { advancedPanel.get(), "advancedPanel" },
        { &advancedToggle, "advancedToggle" }, { &resizeGrip, "resizeGrip" },
    };
    for (const auto& [child, id] : componentIds)
        if (child != nullptr)
            child->setComponentID (id);

    setResizable (true, false);

    {
        const auto prefs = KnubPrefs::get();
        panelSlide.snapTo (prefs->file->getBoolValue (qfn::settingsKeys::advancedOpen, true));
        advancedPanel->setVisible (panelSlide.isOpen());
        advancedToggle.setOpen (panelSlide.isOpen());

        updateSizeLimits (false);
        // Only a finite number counts: the framework's text conversion would turn "nan" into NaN.
        setEditorScale ((float) qfn::OutsideXml::finiteNumber (prefs->file->getValue (qfn::settingsKeys::editorScale)).value_or (1.0));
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
    if (header->isSettingsMenuOpen())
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

qfn::SettingsMenu::Reactions GainAudioProcessorEditor::settingsMenuReactions()
{
    qfn::SettingsMenu::Reactions reactions;
    reactions.pickScheme = [this] (int index) { applyTheme (index); };
    reactions.effectsSwitched = [this] (bool enabled) {
        if (! enabled)
            macroDisplay->clearParticles();
        repaint();
    };
    reactions.tooltipsSwitched = [this] { updateTooltipWindow(); };
    reactions.closed = [this] { header->setSettingsMenuOpen (false); };
    return reactions;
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

    knobs[wideKnob]->onValueChange = [this] { updateParticleDirection(); };
}

void GainAudioProcessorEditor::updateParticleDirection()
{
    macroDisplay->setParticlesOutward (knobs[wideKnob]->getNormalisedValue() > 0.0);
}

void GainAudioProcessorEditor::toggleBypass()
{
    auto* bypassParameter = audioProcessor.parameters.getParameter (qfn::ids::bypass);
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

    KnubPrefs::get()->file->setValue (qfn::settingsKeys::advancedOpen, open);

    if (startsFromRest)
    {
        panelStartScale = editorScale;
        updateSizeLimits (true);
    }
    resized();
}

void GainAudioProcessorEditor::updateTooltipWindow()
{
    const auto enabled = KnubPrefs::get()->file->getBoolValue (qfn::settingsKeys::tooltips, true);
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
