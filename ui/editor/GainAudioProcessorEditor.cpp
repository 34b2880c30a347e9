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

// Builds the children back to front, with the display first and the bypass overlay last, and wires
// their callbacks. It then restores the saved panel state and scale and applies the processor's
// colour scheme. Only then does it start the 16 ms timer and set where the first frame's step is
// measured from, so no frame runs against a half-built editor.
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
    // The display, the header and the advanced panel share this lookup. Each uses it to ask for
    // the value the loaded preset stores for a parameter.
    const auto presetValue = [this] (const juce::String& id, double fallback) { return presetValueFor (id, fallback); };

    // The display is the first child: every other one lies in front of it.
    macroDisplay = std::make_unique<qfn::MacroDisplay> (tree, presetValue, bypass);
    macroDisplay->setComponentID ("macroDisplay");
    addAndMakeVisible (*macroDisplay);

    makeKnobs();
    updateParticleDirection();

    addAndMakeVisible (softClipBadge);
    // The attachment is made only when the soft-clip parameter exists; otherwise the badge is
    // shown but bound to nothing.
    if (tree.getParameter (qfn::ids::softClip) != nullptr)
        softClipAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, qfn::ids::softClip, softClipBadge);

    updateTooltipWindow();

    qfn::HeaderSection::Callbacks headerCallbacks;
    // These lambdas run only on clicks, which come after `header` is assigned below.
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

    // The processor's own before-load action runs first, then the current values are snapshotted.
    // When onChanged then fires, startPresetGlides can glide from that snapshot to the loaded
    // preset.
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
    // Each readout keeps its meter's address; both are members of the editor, so the pointer lives
    // as long as the readout.
    inputReadout.setMeter (&inputMeter);
    inputReadout.repaint();
    outputReadout.setMeter (&outputMeter);
    outputReadout.repaint();
    addAndMakeVisible (inputReadout);
    addAndMakeVisible (outputReadout);

    advancedPanel = std::make_unique<qfn::AdvancedPanel> (tree, presetValue);
    // A sample rate is passed only once the host has given one; it reads 0 before then.
    if (audioProcessor.getSampleRate() > 0.0)
        advancedPanel->setSampleRate (audioProcessor.getSampleRate());
    advancedPanel->setScopeRing (&audioProcessor.scopeRing);
    // Added hidden; its visibility is set from the saved panel state below.
    addChildComponent (*advancedPanel);

    advancedToggle.setTooltip ("ADVANCED - Explore more settings");
    advancedToggle.onClick = [this] { toggleAdvancedPanel(); };
    addAndMakeVisible (advancedToggle);

    addAndMakeVisible (resizeGrip);

    // Over everything, the grip included.
    bypassOverlay = std::make_unique<qfn::BypassOverlay> (bypass, header->getBrandBadge(), macroDisplay->getMacroHeat());
    bypassOverlay->setComponentID ("bypassOverlay");
    addAndMakeVisible (*bypassOverlay);
    // Grip drags go through applyGripHeight, so they follow the editor's scale rules instead of
    // setting a size directly.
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

    // Host resizing is on, with no built-in corner resizer; the CornerResizeGrip child takes that
    // role.
    setResizable (true, false);

    {
        const auto prefs = KnubPrefs::get();
        // snapTo moves the slide to the saved state (default open) without animating. This way the
        // panel, the toggle and the size limits below all start from the final height.
        panelSlide.snapTo (prefs->file->getBoolValue (qfn::settingsKeys::advancedOpen, true));
        advancedPanel->setVisible (panelSlide.isOpen());
        advancedToggle.setOpen (panelSlide.isOpen());

        updateSizeLimits (false);
        // Only a finite number counts: the framework's text conversion would turn "nan" into NaN.
        setEditorScale ((float) qfn::OutsideXml::finiteNumber (prefs->file->getValue (qfn::settingsKeys::editorScale)).value_or (1.0));
    }
    updateAspectRatio();

    // User schemes are registered before applyTheme clamps the saved index, so an index that
    // points at one of them stays valid.
    loadUserColourSchemes (themesDirectory ("KNUB", "Quillfern"));
    applyTheme (audioProcessor.colourSchemeIndex.load());

    startTimer (frameIntervalMs);
    // Measures the first frame's step from now and keeps the children's FrameClock continuous.
    restartFrameClock (qfn::editor::clockSeconds());
}

GainAudioProcessorEditor::~GainAudioProcessorEditor()
{
    // Stopped first so no frame runs while the children are being torn down.
    stopTimer();

    // An open settings menu refers to this editor's look-and-feel: it closes first (its result
    // handler then finds no editor and does nothing).
    if (header->isSettingsMenuOpen())
        juce::PopupMenu::dismissAllActiveMenus();

    // The tooltip window uses this look-and-feel, so it goes before the look-and-feel is detached
    // and destroyed.
    tooltipWindow.reset();
    setLookAndFeel (nullptr);

    // The processor and its library outlive the editor: nothing of the editor may be called later.
    if (auto* manager = audioProcessor.presetManager.get())
    {
        manager->onChanged = nullptr;
        // The hook is replaced by one that captures only the processor, dropping the snapshot into
        // presetGlide, which dies with the editor.
        manager->setOnBeforeLoad ([&owner = audioProcessor] { owner.handleBeforePresetLoad(); });
    }
}

qfn::SettingsMenu::Reactions GainAudioProcessorEditor::settingsMenuReactions()
{
    qfn::SettingsMenu::Reactions reactions;
    reactions.pickScheme = [this] (int index) { applyTheme (index); };
    // Switching effects off clears the display's particles at once; in both cases the editor
    // repaints.
    reactions.effectsSwitched = [this] (bool enabled) {
        if (! enabled)
            macroDisplay->clearParticles();
        repaint();
    };
    reactions.tooltipsSwitched = [this] { updateTooltipWindow(); };
    // Clearing the flag keeps the destructor from dismissing menus when none is open.
    reactions.closed = [this] { header->setSettingsMenuOpen (false); };
    return reactions;
}

void GainAudioProcessorEditor::makeKnobs()
{
    const auto presetValue = [this] (const juce::String& id, double fallback) { return presetValueFor (id, fallback); };
    // Each row becomes a child even when hidden; its `shown` flag sets its visibility.
    for (size_t row = 0; row < knobs.size(); ++row)
    {
        const auto& definition = qfn::editor::mainRowKnobs[row];
        knobs[row] = definition.knob.create (audioProcessor.parameters, presetValue);
        addChildComponent (*knobs[row]);
        knobs[row]->setVisible (definition.shown);
    }

    // Moving WIDE re-aims the particles; the constructor calls updateParticleDirection once for
    // the starting value.
    knobs[wideKnob]->onValueChange = [this] { updateParticleDirection(); };
}

void GainAudioProcessorEditor::updateParticleDirection()
{
    // Any normalised value above 0 sends the particles outward; exactly 0 keeps them inward.
    macroDisplay->setParticlesOutward (knobs[wideKnob]->getNormalisedValue() > 0.0);
}

void GainAudioProcessorEditor::toggleBypass()
{
    auto* bypassParameter = audioProcessor.parameters.getParameter (qfn::ids::bypass);
    if (bypassParameter == nullptr)
        return;

    // The normalised value is read as on above 0.5. The gesture brackets present the flip to the
    // host as one edit.
    const auto bypassed = bypassParameter->getValue() > 0.5f;
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
    bypassParameter->endChangeGesture();
    repaint();
}

void GainAudioProcessorEditor::toggleAdvancedPanel()
{
    // toggle reports whether the slide was at rest. Only then are the starting scale and the
    // loosened size limits set, so reversing mid-slide keeps the scale the animation began from.
    const auto startsFromRest = panelSlide.toggle();
    const auto open = panelSlide.isOpen();
    advancedToggle.setOpen (open);

    // Also visible while closing, so the closing animation shows it.
    advancedPanel->setVisible (true);
    if (open)
        advancedPanel->refresh();

    // Saved at once, so the next editor opens in the same state.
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
    // Tooltips are on when the setting is missing.
    const auto enabled = KnubPrefs::get()->file->getBoolValue (qfn::settingsKeys::tooltips, true);
    if (! enabled)
    {
        tooltipWindow.reset();
        return;
    }

    // The window is created once and kept while tooltips stay on, so repeated calls change
    // nothing. The 120 is the delay in milliseconds before a tip appears.
    if (tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 120);
        tooltipWindow->setName ("tooltip");
        tooltipWindow->setComponentID ("tooltip");
        tooltipWindow->setLookAndFeel (&lookAndFeel);
    }
}
