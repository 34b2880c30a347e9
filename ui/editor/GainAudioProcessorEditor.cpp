#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "presets/OutsideXml.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterLayout.h"
#include "platform/Clock.h"
#include "processor/ShiftControl.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/FrequencyText.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/ThemedArtwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** x rounded to the nearest integer, halves away from zero (C roundf). */
float nearestAway (float x) noexcept
{
    return std::round (x);
}

/** Knob geometry in logical units: width, track radius r, gap above the knob g, body band b and
    label band lh, and the label's font height. */
struct KnobGeometry
{
    float width, radius, gap, body, labelBand, fontHeight;
};

constexpr KnobGeometry bigKnob { 140.0f, 51.0f, 3.2595f, 102.0f, 20.0f, 22.0f };
constexpr KnobGeometry panelKnob { 85.0f, 28.5f, 2.48325f, 64.0f, 15.0f, 16.5f };
constexpr KnobGeometry smallKnob { 42.0f, 17.0f, 2.0865f, 34.0f, 11.0f, 11.0f };
constexpr KnobGeometry filterKnob { 64.0f, 22.0f, 2.259f, 50.0f, 12.0f, 13.0f };

/** Places a knob around its centre: x = roundf (cx - width / 2), y = roundf (cy - r - g),
    height = ceil (g + b + lh); the knob takes its radius and label band from the geometry. */
juce::Rectangle<int> placeKnob (KnubKnob& knob, float cx, float cy, const KnobGeometry& geometry)
{
    knob.knobRadius = geometry.radius;
    knob.labelY = geometry.gap + geometry.body;
    knob.labelHeight = geometry.labelBand;
    knob.labelFontHeight = geometry.fontHeight;
    knob.repaint();

    return { (int) nearestAway (cx - geometry.width / 2.0f), (int) nearestAway (cy - geometry.radius - geometry.gap),
             (int) geometry.width, (int) std::ceil (geometry.gap + geometry.body + geometry.labelBand) };
}

/** TIGHT sits vertically centred in the band 6..156 units below the panel's top. */
float tightCentreY()
{
    const auto knobHeight = panelKnob.gap + panelKnob.body + panelKnob.labelBand;
    return 358.0f + ((150.0f - knobHeight) / 2.0f + 6.0f + panelKnob.radius + panelKnob.gap);
}

Tween makeMacroTween (int durationMs)
{
    return Tween::fromZeroToOne (durationMs, TweenEasing::cubicOut, TweenEasing::sineIn);
}

/** The macro knob's centre and the size of its repaint square, logical units. */
constexpr float knobCentreX = 349.5f;
constexpr float knobCentreY = 192.0f;
constexpr float knobRepaintHalf = 80.0f;

/** The animation rates of the settings menu: Hz (0 = automatic) and the text after "<n> Hz". */
struct AnimationRate
{
    int hz;
    const char* suffix;
};

constexpr std::array<AnimationRate, 8> animationRates { {
    { 0, "" }, { 60, " (smooth)" }, { 30, "" }, { 24, "" }, { 15, "" }, { 12, "" }, { 10, " (choppy)" }, { 5, " (very choppy)" },
} };

constexpr std::array<const char*, 5> oversamplingNames { "Off", "2x", "4x", "8x", "16x" };

// Settings menu item IDs.
constexpr int vfxItem = 1;
constexpr int tooltipsItem = 6;
constexpr int firstSchemeItem = 100;
constexpr int firstOversamplingItem = 200;
constexpr int firstRateItem = 400;

/** How long after its glides end a preset load waits for the parameter tree to catch up, ms. */
constexpr juce::uint32 settleTimeoutMs = 1000;
} // namespace

//==============================================================================
GainAudioProcessorEditor::GainAudioProcessorEditor (GainAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    macroHoverTween = makeMacroTween (90);
    macroPressTween = makeMacroTween (60);

    setLookAndFeel (&lookAndFeel);

    // The macro knob is painted by the editor; its value lives in this hidden slider.
    macroSlider.setSliderStyle (juce::Slider::LinearVertical);
    macroSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    macroSlider.setRange (0.0, 127.0, 0.0);
    addChildComponent (macroSlider);
    macroSlider.setInterceptsMouseClicks (false, false);

    auto& tree = processor.parameters;
    if (auto* knub = tree.getParameter ("knub"))
        macroAttachment = std::make_unique<qfn::GestureSliderAttachment> (*knub, macroSlider);

    {
        const auto& artworkScheme = scheme != nullptr ? *scheme : colourSchemeAt (0);
        knobDrawable = makeThemedKnobDrawable (artworkScheme);
        logoDrawable = buildThemedLogo (artworkScheme, artworkScheme.text);
    }

    smoothedMacro = (float) (macroSlider.getValue() / 127.0);

    makeKnob (fuzzKnob, "buzz", "FUZZ", "%", "Adds some fuzzy noise to your sound");
    makeKnob (wideKnob, "wd_wide", "WIDE", "%", "Gives your sound some stereo width");
    makeKnob (dispAmountKnob, "disp", "AMOUNT", "%", "Smears sharp hits into a deep swooping tail");
    makeKnob (dispFreqKnob, "disp_freq", "FREQ", "Hz", "Where that swoop sits");
    makeKnob (shiftKnob, "shift", "SHIFT", "", "Slides the whole sound up or down for a metallic wobble");
    makeKnob (shiftFreqKnob, "shift_freq", "X OVER", "Hz", "Keeps everything below this out of the wobble");
    makeKnob (tsAmountKnob, "ts_amount", "AMOUNT", "%", "Sharpens or softens the attack of every hit");
    makeKnob (tsSpeedKnob, "ts_speed", "SPEED", "%", "How fast the envelope of the transient shaper takes to complete");
    makeKnob (tightKnob, "tight", "TIGHT", "%", "Tightens up reverbs or long tails - low is a slow fade, high cuts it off");
    makeKnob (inGainKnob, "in_gain", "IN", "dB", "Level going into the plugin");
    makeKnob (outGainKnob, "out_gain", "OUT", "dB", "Level coming out of the plugin");
    makeKnob (inHpKnob, "in_hp", "IN HP", "Hz", "Cuts the lows before the effects");
    makeKnob (inLpKnob, "in_lp", "IN LP", "Hz", "Cuts the highs before the effects");
    makeKnob (outHpKnob, "out_hp", "OUT HP", "Hz", "Cuts the lows on the way out");
    makeKnob (outLpKnob, "out_lp", "OUT LP", "Hz", "Cuts the highs on the way out");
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
        const auto* bypass = processor.parameters.getParameter ("bypass");
        return bypass != nullptr && bypass->getValue() > 0.5f;
    };

    if (auto* manager = processor.presetManager.get())
    {
        presetBar = std::make_unique<PresetBrowser> (*manager);
        addAndMakeVisible (*presetBar);
        manager->setOnBeforeLoad ([this] {
            processor.handleBeforePresetLoad();
            takePresetSnapshot();
        });
        manager->onChanged = [this] { startPresetGlides(); };
    }

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    inputReadout.meter = &inputMeter;
    inputReadout.repaint();
    outputReadout.meter = &outputMeter;
    outputReadout.repaint();
    addAndMakeVisible (inputReadout);
    addAndMakeVisible (outputReadout);

    erosionPad = std::make_unique<ErosionPad> (tree);
    erosionPad->setTooltip ("FUZZ TONE - Shapes the noise at the head of the fuzz chain. Left/right is frequency, "
                            "up/down is the FUZZ amount, wheel or command-drag sets the width.");
    addAndMakeVisible (*erosionPad);

    advancedPanel = std::make_unique<AdvancedPanel> (tree);
    if (processor.getSampleRate() > 0.0)
        advancedPanel->setSampleRate (processor.getSampleRate());
    advancedPanel->curve.scopeRing = &processor.scopeRing;
    addChildComponent (*advancedPanel);

    glass = std::make_unique<ScreenGlass>();
    glass->setStyle (ScreenGlass::sheenStyle);
    glass->setOpaque (false);
    glass->setInterceptsMouseClicks (false, false);
    addChildComponent (*glass);

    advancedToggle.setTooltip ("ADVANCED - Explore more settings");
    advancedToggle.onClick = [this] { toggleAdvancedPanel(); };
    addAndMakeVisible (advancedToggle);

    const auto presetValue = [this] (const juce::String& id, double fallback) { return presetValueFor (id, fallback); };

    mixSlider = std::make_unique<TextSlider> (tree, "mix", "MIX");
    mixSlider->setTooltip ("MIX - Blends the processed sound back in with the original");
    mixSlider->setDefaultValueProvider (presetValue);
    addAndMakeVisible (*mixSlider);

    drySlider = std::make_unique<TextSlider> (tree, "dry_gain", "DRY");
    drySlider->valueKind = TextSlider::decibelKind;
    drySlider->repaint();
    drySlider->setTooltip ("DRY - Adjusts the gain of the unprocessed signal in the MIX blend. Does nothing at MIX 100 %");
    drySlider->setDefaultValueProvider (presetValue);
    addAndMakeVisible (*drySlider);

    addAndMakeVisible (particles);
    addAndMakeVisible (resizeGrip);
    resizeGrip.getTargetHeight = [this] { return getHeight(); };
    resizeGrip.setTargetHeight = [this] (int height) { applyGripHeight (height); };

    setResizable (true, false);

    {
        const auto prefs = KnubPrefs::get();
        advancedOpen = prefs->file->getBoolValue ("advancedOpen", true);
        panelProgress = panelAmount = advancedOpen ? 1.0f : 0.0f;
        advancedPanel->setVisible (advancedOpen);
        advancedToggle.setOpen (advancedOpen);

        updateSizeLimits (false);
        // Only a finite number counts: the framework's text conversion would turn "nan" into NaN.
        setEditorScale ((float) qfn::OutsideXml::finiteNumber (prefs->file->getValue ("editorScale")).value_or (1.0));
    }
    updateAspectRatio();

    loadUserColourSchemes (themesDirectory ("KNUB", "Quillfern"));
    applyTheme (processor.colourSchemeIndex.load());

    startTimer (frameIntervalMs);
    lastTickTime = juce::Time::getMillisecondCounterHiRes() * 0.001;
}

GainAudioProcessorEditor::~GainAudioProcessorEditor()
{
    stopTimer();

    // An open settings menu refers to this editor's look-and-feel: it closes first (its result
    // handler then finds no editor and does nothing).
    if (settingsCog.menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    tooltipWindow.reset();
    setLookAndFeel (nullptr);

    // The processor and its library outlive the editor: nothing of the editor may be called later.
    if (auto* manager = processor.presetManager.get())
    {
        manager->onChanged = nullptr;
        manager->setOnBeforeLoad ([&owner = processor] { owner.handleBeforePresetLoad(); });
    }
}

//==============================================================================
void GainAudioProcessorEditor::makeKnob (int slot, const juce::String& parameterId, const juce::String& label,
                                         const juce::String& unit, const juce::String& tooltip)
{
    // The knob sets up its inner slider (rotary, no text box, invisible, click-through), its cursor
    // and its name itself.
    auto knob = std::make_unique<KnubKnob> (label, unit);
    knob->attachToParameter (processor.parameters, parameterId);
    knob->updateTooltip();

    auto& stored = knobs[(size_t) slot];
    stored = std::move (knob);
    stored->description = tooltip;
    stored->updateTooltip();
    stored->defaultValueProvider = [this] (const juce::String& id, double fallback) { return presetValueFor (id, fallback); };
    addAndMakeVisible (*stored);
}

void GainAudioProcessorEditor::configureKnobs()
{
    for (int slot : { inHpKnob, inLpKnob, outHpKnob, outLpKnob })
        knobs[(size_t) slot]->setVisible (false); // laid out with the others, never shown

    const auto decibelText = [] (double value) { return juce::String (value, 1) + " dB"; };
    for (int slot : { inGainKnob, outGainKnob })
    {
        auto& knob = *knobs[(size_t) slot];
        knob.bipolar = true;
        knob.detentValue = 0.0;
        knob.detentRadius = 0.5;
        knob.textFromValue = decibelText;
        knob.repaint();
    }

    knobs[dispAmountKnob]->endMarks = 1;
    knobs[dispAmountKnob]->repaint();

    knobs[dispFreqKnob]->useParameterRange = true;
    knobs[dispFreqKnob]->repaint();

    knobs[shiftFreqKnob]->useParameterRange = true;
    knobs[shiftFreqKnob]->repaint();

    {
        auto& knob = *knobs[tsAmountKnob];
        knob.endMarks = 1;
        knob.bipolar = true;
        knob.detentValue = 0.0;
        knob.detentRadius = 2.5;
        knob.repaint();
    }

    {
        auto& knob = *knobs[tsSpeedKnob];
        knob.useParameterRange = true;
        knob.textFromValue = [] (double value) {
            return (value < 100.0 ? juce::String (value, 1) : juce::String ((long long) std::llround (value))) + " %";
        };
        knob.repaint();
    }

    {
        // The OFF detent is a sliver of 0.0315 knob units (0.5 Hz either side of 64).
        auto& knob = *knobs[shiftKnob];
        knob.bipolar = true;
        knob.endMarks = 2;
        knob.detentValue = 64.0;
        knob.detentRadius = 0.03150177001953125;
        knob.dragCurve = 2.5;
        knob.textFromValue = [this] (double value) { return shiftValueText (value); };
        knob.valueFromText = [this] (const juce::String& text) { return shiftValueFromText (text); };
        knob.repaint();
    }

    knobs[wideKnob]->onValueChange = [this] { updateParticleDirection(); };
}

void GainAudioProcessorEditor::updateParticleDirection()
{
    const auto outward = knobs[wideKnob]->getNormalisedValue() > 0.0;
    if (outward != particles.outward)
    {
        particles.outward = outward;
        particles.clear(); // streaks already flying keep the old direction otherwise
    }
}

void GainAudioProcessorEditor::toggleBypass()
{
    auto* bypass = processor.parameters.getParameter ("bypass");
    if (bypass == nullptr)
        return;

    const auto bypassed = bypass->getValue() > 0.5f;
    bypass->beginChangeGesture();
    bypass->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
    bypass->endChangeGesture();
    repaint();
}

void GainAudioProcessorEditor::toggleAdvancedPanel()
{
    advancedOpen = ! advancedOpen;
    advancedToggle.setOpen (advancedOpen);

    // Also visible while closing, so the closing animation shows it.
    advancedPanel->setVisible (true);
    if (advancedOpen)
        advancedPanel->refresh();

    KnubPrefs::get()->file->setValue ("advancedOpen", advancedOpen);

    if (! panelAnimating)
    {
        panelAnimating = true;
        panelStartScale = editorScale;
        updateSizeLimits (true);
    }
    resized();
}

bool GainAudioProcessorEditor::isShiftSynced() const
{
    const auto* sync = processor.parameters.getParameter ("shift_sync");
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

    auto lower = text.toLowerCase();
    const auto hadKilohertz = lower.contains ("khz");
    lower = lower.replace ("khz", "").replace ("hz", "").trim();

    auto multiplier = hadKilohertz ? 1000.0 : 1.0;
    if (lower.endsWithChar ('k'))
    {
        lower = lower.dropLastCharacters (1);
        multiplier = 1000.0;
    }

    const auto hz = (float) (lower.getDoubleValue() * multiplier);
    auto knob = hzToShiftKnob (hz);

    // A typed frequency other than 0 never lands on OFF: it takes the nearest step off the detent.
    if (hz != 0.0f && isShiftOff (knob))
    {
        const auto smallest = hzToShiftKnob (0.5f) - 64.0f;
        knob = hz < 0.0f ? 64.0f - smallest : 64.0f + smallest;
    }
    return knob;
}

//==============================================================================
void GainAudioProcessorEditor::applyTheme (int index)
{
    const auto count = colourSchemeCount();
    const auto i = juce::jlimit (0, std::max (count - 1, 0), index);
    processor.colourSchemeIndex.store (std::max (i, 0));

    scheme = &colourSchemeAt (i);
    lookAndFeel.scheme = scheme;

    if (presetBar != nullptr)
        presetBar->setScheme (scheme); // the bar and each of its buttons

    for (auto& knob : knobs)
    {
        if (knob == nullptr)
            continue;
        knob->scheme = scheme;
        knob->applySchemeToTextEntry();
        knob->repaint();
    }

    softClipBadge.scheme = scheme;
    softClipBadge.repaint();
    syncBadge.scheme = scheme;
    syncBadge.accentColour = themeAccentColour (*scheme, 1, -0.2498f, 1.243f, 0.628f);
    syncBadge.repaint();
    brandBadge.scheme = scheme;
    brandBadge.refreshMark();
    brandBadge.repaint();
    settingsCog.scheme = scheme;
    settingsCog.repaint();
    resizeGrip.scheme = scheme;
    resizeGrip.repaint();
    // The particle overlay takes the scheme when the macro display draws it.
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->scheme = scheme;
        meter->hotColour = themeAccentColour (*scheme, 3, -0.2498f, 1.243f, 0.628f);
        meter->repaint();
    }
    for (auto* readout : { &inputReadout, &outputReadout })
    {
        readout->scheme = scheme;
        readout->repaint();
    }

    if (erosionPad != nullptr)
    {
        erosionPad->scheme = scheme;
        erosionPad->repaint();
    }

    if (advancedPanel != nullptr)
    {
        advancedPanel->scheme = scheme;
        advancedPanel->curve.setScheme (scheme);
        advancedPanel->tileColours = { themeAccentColour (*scheme, 0, 0.2055f, 0.553f, 0.872f),
                                       themeAccentColour (*scheme, 1, -0.2498f, 1.243f, 0.628f),
                                       themeAccentColour (*scheme, 2, -0.0627f, 1.301f, 0.628f) };
        advancedPanel->tileColoursSet = true;
        advancedPanel->repaint();
    }

    if (glass != nullptr)
    {
        glass->setScheme (scheme);
        glass->setStyle (isLightScheme (*scheme) ? ScreenGlass::invisibleStyle : ScreenGlass::sheenStyle);
    }

    advancedToggle.scheme = scheme;
    advancedToggle.repaint();
    for (auto* strip : { mixSlider.get(), drySlider.get() })
    {
        if (strip != nullptr)
        {
            strip->scheme = scheme;
            strip->repaint();
        }
    }

    knobDrawable = makeThemedKnobDrawable (*scheme);
    logoDrawable = buildThemedLogo (*scheme, scheme->text);
    logoVariants = { buildThemedLogo (*scheme, scheme->text), buildThemedLogo (*scheme, scheme->primary),
                     buildThemedLogo (*scheme, scheme->secondary), buildThemedLogo (*scheme, scheme->fxAccent) };

    repaint();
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
        tooltipWindow->setLookAndFeel (&lookAndFeel);
    }
}

double GainAudioProcessorEditor::presetValueFor (const juce::String& parameterId, double fallback) const
{
    const auto* manager = processor.presetManager.get();
    if (manager == nullptr || manager->currentIndex < 0 || manager->currentIndex >= (int) manager->entries.size())
        return fallback;

    const auto& preset = manager->entries[(size_t) manager->currentIndex].tree;
    for (const auto& child : preset)
    {
        if (child.getProperty ("id").toString() == parameterId)
        {
            if (! child.hasProperty ("value"))
                return fallback;
            return (double) (float) child.getProperty ("value");
        }
    }
    return fallback;
}

void GainAudioProcessorEditor::takePresetSnapshot()
{
    glideSnapshot.clear();
    for (const auto& id : getSavedParameterIds())
        if (auto* parameter = processor.parameters.getParameter (id))
            glideSnapshot[id] = parameter->convertFrom0to1 (parameter->getValue());
}

void GainAudioProcessorEditor::startPresetGlides()
{
    if (! glideSnapshot.empty())
    {
        const auto now = (std::int64_t) juce::Time::getMillisecondCounter();
        for (const auto& [id, before] : glideSnapshot)
        {
            auto* parameter = processor.parameters.getParameter (id);
            if (parameter == nullptr)
                continue;

            const auto after = parameter->convertFrom0to1 (parameter->getValue());
            if (std::abs (after - before) < 1.0e-6f)
                continue;

            glides.erase (std::remove_if (glides.begin(), glides.end(),
                                          [&id = id] (const GlideEntry& glide) { return glide.parameterId == id; }),
                          glides.end());
            glides.push_back ({ id, before, after, now, glideDurationMs });
            settlingGlideIds.addIfNotAlreadyThere (id);
        }
        glideSnapshot.clear();
        settleDeadlineMs = (juce::uint32) now + (juce::uint32) glideDurationMs + settleTimeoutMs;
        stepParameterGlides(); // every new glide's parameter goes back to its start value at once
    }

    if (presetBar != nullptr)
        presetBar->refreshName();
    repaint();
}

void GainAudioProcessorEditor::stepParameterGlides()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (glides.empty())
    {
        settlePresetLoad (now);
        return;
    }

    auto kept = glides.begin();
    for (auto& glide : glides)
    {
        // Elapsed time in modular 32-bit arithmetic, so the counter's wrap-around cannot stall a glide.
        const auto elapsedMs = (juce::uint32) (now - (juce::uint32) glide.startMs);
        const auto t = juce::jlimit (0.0f, 1.0f, (float) elapsedMs / (float) glide.durationMs);

        if (auto* parameter = processor.parameters.getParameter (glide.parameterId))
        {
            // Cubic ease-out: 1 - (1 - t)^3.
            const auto plain = t >= 1.0f ? glide.to : glide.from + (glide.to - glide.from) * (1.0f - std::pow (1.0f - t, 3.0f));
            const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getNormalisableRange().convertTo0to1 (plain));
            parameter->setValueNotifyingHost (normalised);
        }

        if (t < 1.0f)
            *kept++ = glide;
    }
    glides.erase (kept, glides.end());
}

void GainAudioProcessorEditor::settlePresetLoad (juce::uint32 nowMs)
{
    if (settlingGlideIds.isEmpty())
        return;

    // The tree copies a parameter's value on its own timer; until it holds every glide's final value
    // a copy may still arrive and set the modified mark.
    const auto& tree = processor.parameters;
    for (const auto& id : settlingGlideIds)
    {
        auto* parameter = tree.getParameter (id);
        const auto child = tree.state.getChildWithProperty ("id", id);
        if (parameter != nullptr && child.isValid()
            && (float) child.getProperty ("value") != parameter->convertFrom0to1 (parameter->getValue()))
        {
            if ((juce::int32) (nowMs - settleDeadlineMs) < 0)
                return;
            break; // the tree never caught up: leave the mark as it is
        }
    }
    settlingGlideIds.clear();

    // The glides' own writes are part of the load: a mark they raised goes again when the state is
    // still the preset's. A real edit during the glides leaves a difference, and the mark stays.
    auto* manager = processor.presetManager.get();
    if (manager != nullptr && manager->modified && stateMatchesLoadedPreset())
    {
        manager->modified = false;
        if (presetBar != nullptr)
            presetBar->refreshName();
    }
}

bool GainAudioProcessorEditor::stateMatchesLoadedPreset() const
{
    constexpr float tolerance = 1.0e-5f; // normalised; far below one step of any parameter
    for (const auto& id : getSavedParameterIds())
    {
        if (id == "knub") // moving KNUB never marks a preset modified
            continue;

        auto* parameter = processor.parameters.getParameter (id);
        const auto stored = presetValueFor (id, std::numeric_limits<double>::quiet_NaN());
        if (parameter == nullptr || std::isnan (stored))
            continue;

        const auto storedNormalised = parameter->getNormalisableRange().convertTo0to1 ((float) stored);
        if (std::abs (parameter->getValue() - storedNormalised) > tolerance)
            return false;
    }
    return true;
}

//==============================================================================
int GainAudioProcessorEditor::logicalHeight() const noexcept
{
    return closedHeight + juce::roundToInt ((float) panelHeight * panelAmount);
}

void GainAudioProcessorEditor::setEditorScale (float newScale)
{
    const juce::ScopedValueSetter<bool> guard (settingScale, true);
    editorScale = juce::jlimit (minimumScale, maximumScale, newScale);
    setSize (juce::roundToInt ((float) logicalWidth * editorScale), juce::roundToInt ((float) logicalHeight() * editorScale));
}

void GainAudioProcessorEditor::updateAspectRatio()
{
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (std::max ((double) logicalWidth / (double) logicalHeight(), 0.0));
}

void GainAudioProcessorEditor::updateSizeLimits (bool animating)
{
    constexpr int minimumWidth = 490, maximumWidth = 1750;

    if (animating)
    {
        // The height follows the panel at a constant scale: no fixed ratio meanwhile.
        setResizeLimits (minimumWidth, 250, maximumWidth, 1707);
        if (auto* sizeConstrainer = getConstrainer())
            sizeConstrainer->setFixedAspectRatio (0.0);
        return;
    }

    const auto h = (float) logicalHeight();
    setResizeLimits (minimumWidth, (int) (minimumScale * h), maximumWidth, (int) (maximumScale * h));
    updateAspectRatio();
}

void GainAudioProcessorEditor::applyGripHeight (int physicalHeight)
{
    const auto s = juce::jlimit (minimumScale, maximumScale, (float) physicalHeight / (float) logicalHeight());
    if (std::abs (s - editorScale) >= 0.0005f)
        setEditorScale (s);

    KnubPrefs::get()->file->setValue ("editorScale", (double) editorScale);
}

juce::Rectangle<int> GainAudioProcessorEditor::knobRepaintArea() const
{
    const auto a = bypassFade;
    const auto half = knobRepaintHalf * (1.0f + 0.9f * a);
    const auto cx = knobCentreX + (logoX - knobCentreX) * a;
    const auto cy = knobCentreY + (logoY - knobCentreY) * a;

    const auto area = juce::Rectangle<float> (cx - half, cy - half, 2.0f * half, 2.0f * half) * editorScale;
    return area.getSmallestIntegerContainer();
}

void GainAudioProcessorEditor::resized()
{
    lastResizeTime = juce::Time::getMillisecondCounterHiRes() * 0.001;

    if (! settingScale)
        editorScale = juce::jlimit (minimumScale, maximumScale, (float) getWidth() / (float) logicalWidth);

    const auto transform = juce::AffineTransform::scale (editorScale);
    const auto panelShown = advancedOpen || panelAnimating;

    const auto place = [&transform] (juce::Component& child, juce::Rectangle<int> logical) {
        child.setBounds (logical);
        child.setTransform (transform);
    };
    const auto placeInFront = [&place] (juce::Component& child, juce::Rectangle<int> logical) {
        place (child, logical);
        child.toFront (false);
    };
    const auto placeKnobAt = [this, &place] (int slot, float cx, float cy, const KnobGeometry& geometry, bool inFront) {
        auto& knob = *knobs[(size_t) slot];
        place (knob, placeKnob (knob, cx, cy, geometry));
        if (inFront)
            knob.toFront (false);
    };

    place (settingsCog, { 8, 4, 21, 21 });
    place (brandBadge, { 50, 4, 90, 21 });
    if (presetBar != nullptr)
        place (*presetBar, { 222, 4, 256, 21 });
    if (mixSlider != nullptr)
        place (*mixSlider, { 592, 4, 100, 21 });
    if (drySlider != nullptr)
        place (*drySlider, { 486, 4, 100, 21 });
    place (softClipBadge, { 7, 39, 24, 24 });

    placeInFront (syncBadge, { 327, 654, 46, 15 });
    syncBadge.setVisible (panelShown);

    placeKnobAt (fuzzKnob, 83.5f, 192.0f, bigKnob, false);
    placeKnobAt (wideKnob, 616.5f, 192.0f, bigKnob, false);

    if (erosionPad != nullptr)
    {
        placeInFront (*erosionPad, { 6, 364, 158, 150 });
        erosionPad->setVisible (panelShown);
    }

    constexpr std::array<float, 6> panelKnobCentresX { 75.0f, 175.0f, 300.0f, 400.0f, 525.0f, 625.0f };
    for (int i = 0; i < (int) panelKnobCentresX.size(); ++i)
        placeKnobAt (dispAmountKnob + i, panelKnobCentresX[(size_t) i], 589.0f, panelKnob, true);
    placeKnobAt (tightKnob, 651.0f, tightCentreY(), panelKnob, true);
    for (int slot = dispAmountKnob; slot <= tightKnob; ++slot)
        knobs[(size_t) slot]->setVisible (panelShown);

    placeInFront (particles, { 215, 33, 267, 324 });
    place (macroSlider, { 299, 134, 100, 116 });
    place (inputMeter, { 181, 52, 21, 228 });
    place (outputMeter, { 496, 52, 21, 228 });
    place (inputReadout, { 171, 281, 40, 14 });
    place (outputReadout, { 486, 281, 40, 14 });
    placeKnobAt (inGainKnob, 191.0f, 317.994f, smallKnob, true);
    placeKnobAt (outGainKnob, 506.0f, 317.994f, smallKnob, true);
    placeInFront (advancedToggle, { 291, 332, 116, 18 });

    if (advancedPanel != nullptr && panelShown)
        place (*advancedPanel, { 0, 358, 700, 325 });

    placeKnobAt (inHpKnob, 236.0f, 132.0f, filterKnob, true);
    placeKnobAt (inLpKnob, 236.0f, 258.0f, filterKnob, true);
    placeKnobAt (outHpKnob, 412.0f, 132.0f, filterKnob, true);
    placeKnobAt (outLpKnob, 412.0f, 258.0f, filterKnob, true);

    if (glass != nullptr)
    {
        if (advancedPanel != nullptr && panelShown)
        {
            placeInFront (*glass, { 0, 358, 700, 325 });
            glass->setVisible (true);
        }
        else
        {
            glass->setVisible (false);
        }
        glass->setPanes ({ { 6.0f, 6.0f, 158.0f, 150.0f, 3.0f }, { 169.0f, 6.0f, 432.0f, 150.0f, 3.0f } });
    }

    // The grip keeps its physical size apart from the scale: at least 12 px.
    const auto gripSize = std::max (12, (int) nearestAway (14.0f * editorScale));
    resizeGrip.setBounds (getWidth() - gripSize, getHeight() - gripSize, gripSize, gripSize);
    resizeGrip.toFront (false);
}

//==============================================================================
juce::PopupMenu GainAudioProcessorEditor::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("v" JucePlugin_VersionString);

    juce::PopupMenu themes;
    themes.setLookAndFeel (&lookAndFeel);
    const auto activeScheme = processor.colourSchemeIndex.load();
    for (int i = 0; i < colourSchemeCount(); ++i)
        themes.addItem (firstSchemeItem + i, colourSchemeAt (i).name, true, i == activeScheme);
    menu.addSubMenu ("Themes", themes);

    const auto vfxOn = processor.vfxEnabled.load();
    menu.addItem (vfxItem, "Enable VFX", true, vfxOn);
    menu.addItem (tooltipsItem, "Show tooltips", true, KnubPrefs::get()->file->getBoolValue ("tooltips", true));

    juce::PopupMenu rates;
    rates.setLookAndFeel (&lookAndFeel);
    const auto frameHz = processor.vfxFrameHz.load();
    for (int i = 0; i < (int) animationRates.size(); ++i)
    {
        const auto& rate = animationRates[(size_t) i];
        const auto text = rate.hz > 0 ? juce::String (rate.hz) + " Hz" + rate.suffix : juce::String ("Auto (match this machine)");
        rates.addItem (firstRateItem + i, text, true, frameHz == rate.hz);
    }
    menu.addSubMenu ("Animation Rate", rates, vfxOn);

    juce::PopupMenu oversampling;
    oversampling.setLookAndFeel (&lookAndFeel);
    const auto order = processor.oversamplingOrder.load();
    for (int i = 0; i < (int) oversamplingNames.size(); ++i)
        oversampling.addItem (firstOversamplingItem + i, oversamplingNames[(size_t) i], true, order == i);
    menu.addSubMenu ("Oversampling", oversampling);

    return menu;
}

void GainAudioProcessorEditor::showSettingsMenu()
{
    settingsCog.menuOpen = true;
    settingsCog.repaint();

    // The menu outlives nothing: deleting the editor dismisses it (its target goes), and the
    // handler then finds no editor.
    auto options = juce::PopupMenu::Options().withTargetComponent (&settingsCog).withMinimumWidth (180);
    buildSettingsMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<GainAudioProcessorEditor> (this)] (int result) {
        if (safeThis != nullptr)
            safeThis->handleSettingsMenuResult (result);
    });
}

void GainAudioProcessorEditor::handleSettingsMenuResult (int result)
{
    settingsCog.menuOpen = false;
    settingsCog.repaint();

    const auto prefs = KnubPrefs::get();
    auto& settings = *prefs->file;

    if (result == vfxItem)
    {
        const auto enabled = ! processor.vfxEnabled.load();
        processor.vfxEnabled.store (enabled);
        if (! enabled)
            particles.clear();
        settings.setValue ("vfxEnabled", enabled);
        repaint();
    }
    else if (result == tooltipsItem)
    {
        settings.setValue ("tooltips", ! settings.getBoolValue ("tooltips", true));
        updateTooltipWindow();
    }
    else if (result >= firstSchemeItem && result < firstSchemeItem + colourSchemeCount())
    {
        applyTheme (result - firstSchemeItem);
        const auto index = processor.colourSchemeIndex.load();
        if (index < colourSchemeCount())
            settings.setValue ("themeName", colourSchemeAt (index).name);
    }
    else if (result >= firstOversamplingItem && result < firstOversamplingItem + (int) oversamplingNames.size())
    {
        // The order travels with the processor's state, not the settings file.
        processor.setOversamplingOrder (result - firstOversamplingItem);
    }
    else if (result >= firstRateItem && result < firstRateItem + (int) animationRates.size())
    {
        const auto hz = GainAudioProcessor::limitVfxFrameHz (animationRates[(size_t) (result - firstRateItem)].hz);
        processor.vfxFrameHz.store (hz);
        settings.setValue ("vfxHz", hz);
    }
}

//==============================================================================
// The accent colour rule: fixed colours for some roles of the built-in schemes, else the scheme's
// primary moved in hue and scaled in saturation and brightness.
juce::Colour GainAudioProcessorEditor::themeAccentColour (const ColourScheme& s, int role, float hueShift,
                                                          float saturationFactor, float brightnessFactor)
{
    struct Override
    {
        const char* schemeName;
        int role;
        juce::uint32 rgb;
    };
    static constexpr std::array<Override, 11> overrides { {
        { "HEAT", 0, 0xD2AE7A }, { "HEAT", 1, 0xE85B2E }, { "HEAT", 3, 0xE85B2E }, { "VOID", 0, 0x93DCC4 },
        { "GLACIER", 1, 0xE9F4F7 }, { "GLACIER", 3, 0xDCF4FA }, { "PRISM", 0, 0xE8365B }, { "PRISM", 3, 0xE8365B },
        { "MARIGOLD", 0, 0x5BAE3A }, { "MARIGOLD", 1, 0xE5B91A }, { "MARIGOLD", 2, 0xFBF9F0 },
    } };

    for (const auto& row : overrides)
        if (row.role == role && s.name == row.schemeName)
            return juce::Colour (0xFF000000 | row.rgb);

    float h = 0.0f, sat = 0.0f, b = 0.0f;
    s.primary.getHSB (h, sat, b);
    return juce::Colour::fromHSV (h + hueShift, juce::jlimit (0.0f, 1.0f, sat * saturationFactor),
                                  juce::jlimit (0.0f, 1.0f, b * brightnessFactor), 1.0f);
}


//==============================================================================
// Frame timer, macro knob interaction and painting.

namespace
{
// Timer constants (seconds unless said).
constexpr double maxFrameStep = 0.05;         // a longer stall advances the animations by this much only
constexpr float panelAnimationSeconds = 0.2f;
constexpr float bypassFadeSeconds = 0.16f;    // time constant of the bypass fade
constexpr float bypassFadeSnap = 0.002f;
constexpr double blinkPeriod = 1.15;          // "BYPASSED" blink: lit for the first 0.68 s of each period
constexpr double blinkLitSeconds = 0.68;
constexpr float levelEnvelopeSeconds = 0.15f; // fall time constant of the output level envelope
constexpr float levelEnvelopeSnap = 0.0005f;
constexpr float levelFloorDb = -60.0f;
constexpr float macroSmoothing = 0.25f;       // fraction of the remaining distance per tick
constexpr float macroSnap = 0.0005f;
constexpr float heatStart = 0.4f;             // the macro heats up above 40 %

// The flying logo's walls (logical units from the editor's edges) and its start velocity.
constexpr float logoWallMargin = 30.4f;
constexpr float logoStartVelocityX = 58.9f;
constexpr float logoStartVelocityY = -74.1f;

// Automatic effect frame pacing.
constexpr double measureSeconds = 1.0;
constexpr double measureIntervalSeconds = 10.0;
constexpr int minimumMeasuredPaints = 4;

// Macro display geometry (logical units).
const juce::Rectangle<int> displayBox { 215, 33, 267, 324 };
const juce::Rectangle<int> macroKnobRect { 291, 134, 116, 116 };
constexpr float sweepStart = 3.9269910f; // 225 degrees: the value sweep starts lower left...
constexpr float sweepAngle = 4.712389f;  // ...and spans 270 degrees clockwise
constexpr float knobFaceRadius = 58.0f;
constexpr float logoScale = 29.945639f / 233.0f; // the logo's size on the knob face
const juce::Point<float> logoAnchor { 331.8f, 311.0f }; // the logo point that sits on the knob centre

// Macro drag: 200 physical pixels cover the whole 0..127 range at any scale.
constexpr double macroDragPerPixel = 0.635;
constexpr double macroMaximum = 127.0;

/** The frame clock in seconds (monotonic). */
double clockSeconds() noexcept
{
    return (double) qfn::platform::highResolutionTicks() / (double) qfn::platform::highResolutionTicksPerSecond();
}

/** An alpha fraction as a colour alpha byte: 0 at or below 0, 255 at or above 1, else rounded with
    ties to even. */
juce::uint8 alphaByte (float fraction) noexcept
{
    if (! (fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 255;
    return (juce::uint8) qfn::nearestEven (fraction * 255.0f);
}

/** Each of the red, green and blue components multiplied by k and truncated; alpha kept. */
juce::Colour scaledColour (juce::Colour c, float k) noexcept
{
    return juce::Colour ((juce::uint8) ((float) c.getRed() * k), (juce::uint8) ((float) c.getGreen() * k),
                         (juce::uint8) ((float) c.getBlue() * k), c.getAlpha());
}

/** Each component moved toward white: 255 - (255 - c) k, truncated; alpha kept. */
juce::Colour towardWhite (juce::Colour c, float k) noexcept
{
    const auto lift = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

/** The background mixed toward the text colour by t. */
juce::Colour mixToText (const ColourScheme& s, float t)
{
    return s.bg.interpolatedWith (s.text, t);
}

/** Logical hit test of a physical event position: truncated division by the scale. */
juce::Point<int> logicalPoint (juce::Point<float> physical, float scale) noexcept
{
    return { (int) (physical.x / scale), (int) (physical.y / scale) };
}

/** Integer nearest to x, halves away from zero (C lround). */
int nearestInt (double x) noexcept
{
    return (int) std::lround (x);
}

/** Union of two rectangles that ignores an empty one. */
juce::Rectangle<int> uniteNonEmpty (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return a.getUnion (b);
}
} // namespace

//==============================================================================
void GainAudioProcessorEditor::timerCallback()
{
    advanceFrame (clockSeconds());
}

float GainAudioProcessorEditor::macroHighlight() const noexcept
{
    const auto press = macroPressTween.getValue();
    const auto hover = macroHoverTween.getValue();
    return 0.55f * std::max (press, hover) + 0.45f * press;
}

double GainAudioProcessorEditor::effectFramePeriod (double now)
{
    if (const auto hz = processor.vfxFrameHz.load(); hz > 0)
        return 1.0 / (double) hz;

    // Automatic: every ten seconds paint at 60 Hz for one second, count the paints that really
    // happened and run the effects at 85 % of that rate.
    if (nextMeasureTime <= 0.0 || (now >= nextMeasureTime && ! measuring))
    {
        measuring = true;
        measureStart = now;
        paintCount = 0;
        nextMeasureTime = now + measureSeconds;
    }
    else if (now >= nextMeasureTime && measuring)
    {
        if (paintCount >= minimumMeasuredPaints)
        {
            const auto fps = (double) paintCount / std::max (now - measureStart, 0.25);
            measuredRate = fps >= 55.0 ? 60.0 : juce::jlimit (8.0, 60.0, 0.85 * fps);
        }
        measuring = false;
        nextMeasureTime = now + measureIntervalSeconds;
    }

    return measuring ? 1.0 / 60.0 : 1.0 / measuredRate;
}

void GainAudioProcessorEditor::advanceFrame (double now)
{
    stepParameterGlides();

    auto elapsed = now - lastTickTime;
    elapsed = elapsed < 0.0 ? 0.0 : std::min (elapsed, maxFrameStep);
    lastTickTime = now;
    const auto dt = (float) elapsed;

    // Advanced panel: linear progress, smoothstep amount, the window height following it at a
    // constant scale.
    if (panelAnimating)
    {
        panelProgress += (advancedOpen ? dt : -dt) / panelAnimationSeconds;
        panelProgress = juce::jlimit (0.0f, 1.0f, panelProgress);
        const auto p = panelProgress;
        panelAmount = p * p * (3.0f - 2.0f * p);

        if ((advancedOpen && p >= 1.0f) || (! advancedOpen && p <= 0.0f))
        {
            const juce::ScopedValueSetter<bool> guard (settingScale, true);
            panelAmount = advancedOpen ? 1.0f : 0.0f;
            panelAnimating = false;
            if (advancedPanel != nullptr)
                advancedPanel->setVisible (advancedOpen);
            updateSizeLimits (false);
            editorScale = panelStartScale;
            setEditorScale (panelStartScale);
            resized();
        }
        else
        {
            setEditorScale (panelStartScale);
        }
    }

    // Bypass.
    const auto* bypassParameter = processor.parameters.getParameter ("bypass");
    const auto bypassed = bypassParameter != nullptr && bypassParameter->getValue() > 0.5f;
    if (bypassed != lastBypassed)
    {
        lastBypassed = bypassed;
        particles.clear();
        inputMeter.reset();
        outputMeter.reset();
        if (bypassed)
        {
            // Every bypass starts the logo's flight the same way, from the knob centre.
            logoX = knobCentreX;
            logoY = knobCentreY;
            logoVelocityX = logoStartVelocityX;
            logoVelocityY = logoStartVelocityY;
            logoBounces = 0;
        }
        repaint();
    }

    const auto fadeTarget = bypassed ? 1.0f : 0.0f;
    bypassFade += (fadeTarget - bypassFade) * (1.0f - std::exp (-dt / bypassFadeSeconds));
    if (std::abs (fadeTarget - bypassFade) < bypassFadeSnap)
        bypassFade = fadeTarget;

    if (bypassFade > 0.0f)
    {
        blinkClock += dt;
        if (blinkClock >= blinkPeriod)
            blinkClock -= blinkPeriod;
    }
    else
    {
        blinkClock = 0.0;
    }
    labelLit = blinkClock < blinkLitSeconds;

    const auto vfx = processor.vfxEnabled.load();

    // The flying logo bounces off the walls of the current window, horizontal wall first.
    if (bypassFade > 0.0f && vfx)
    {
        logoFlying = true;
        logoX += logoVelocityX * dt;
        logoY += logoVelocityY * dt;

        // Along one axis: a position past a wall goes back onto it and the velocity turns round.
        const auto bounceBetweenWalls = [this] (float& position, float& velocity, float farWall)
        {
            if (position < logoWallMargin)
                position = logoWallMargin;
            else if (position > farWall)
                position = farWall;
            else
                return;
            velocity = -velocity;
            ++logoBounces;
        };
        bounceBetweenWalls (logoX, logoVelocityX, (float) logicalWidth - logoWallMargin);
        bounceBetweenWalls (logoY, logoVelocityY, (float) logicalHeight() - logoWallMargin);
    }
    else
    {
        logoFlying = false;
    }

    // Macro heat, scaled by how loud the output is.
    const auto m = (float) (macroSlider.getValue() / macroMaximum);
    const auto macroHeat = bypassed ? 0.0f : std::max (m - heatStart, 0.0f) / (1.0f - heatStart);

    if (bypassed)
    {
        levelEnvelope = 0.0f;
    }
    else
    {
        const auto outputDb = juce::Decibels::gainToDecibels (processor.outputLevel.load(), levelFloorDb);
        const auto u = juce::jlimit (0.0f, 1.0f, (outputDb - levelFloorDb) / -levelFloorDb);
        if (u > levelEnvelope)
            levelEnvelope = u; // instant rise
        else
            levelEnvelope += (u - levelEnvelope) * (1.0f - std::exp (-dt / levelEnvelopeSeconds));
        if (std::abs (u - levelEnvelope) < levelEnvelopeSnap)
            levelEnvelope = u;
    }

    rawHeat = macroHeat;
    heat = macroHeat * levelEnvelope;

    smoothedMacro += (m - smoothedMacro) * macroSmoothing;
    if (std::abs (m - smoothedMacro) < macroSnap)
        smoothedMacro = m;

    const auto effectAmount = vfx && ! bypassed ? heat : 0.0f;
    shakeOffset (shakeA.x, shakeA.y, effectAmount, 0.2f, 3.0f, random);
    shakeOffset (shakeB.x, shakeB.y, effectAmount, 0.3f, 2.0f, random);

    particles.centreX = knobCentreX;
    particles.centreY = knobCentreY;
    particles.step (dt, effectAmount);

    // While bypassed the meters keep the reset state of the bypass change.
    if (! bypassed)
    {
        inputMeter.pushLevel (processor.inputLevel.load(), dt);
        outputMeter.pushLevel (processor.outputLevel.load(), dt);
        inputReadout.update();
        outputReadout.update();
    }

    if (erosionPad != nullptr)
        erosionPad->refresh();

    if (advancedPanel != nullptr)
        advancedPanel->curve.updateAnalyser (dt, (advancedOpen || panelAnimating) && ! bypassed);

    if (advancedPanel != nullptr && advancedOpen)
    {
        advancedPanel->setSampleRate (processor.getSampleRate());
        advancedPanel->refresh();
    }

    if (mixSlider != nullptr)
        mixSlider->refresh();
    if (drySlider != nullptr)
        drySlider->refresh();

    // Controls of a switched-off module fade to 42 % with the switch's animation.
    if (advancedPanel != nullptr)
        setFadedAlpha (knobs[tightKnob].get(), advancedPanel->tightTween.getValue());

    const auto switchValue = [this] (int tile) {
        return advancedPanel != nullptr ? advancedPanel->tileTweens[(size_t) tile].getValue() : 1.0f;
    };
    const auto dispOn = switchValue (0);
    setFadedAlpha (knobs[dispAmountKnob].get(), dispOn);
    setFadedAlpha (knobs[dispFreqKnob].get(), dispOn);
    const auto shiftOn = switchValue (1);
    setFadedAlpha (knobs[shiftKnob].get(), shiftOn);
    setFadedAlpha (knobs[shiftFreqKnob].get(), shiftOn);
    setFadedAlpha (&syncBadge, shiftOn);
    const auto transientOn = switchValue (2);
    setFadedAlpha (knobs[tsAmountKnob].get(), transientOn);
    setFadedAlpha (knobs[tsSpeedKnob].get(), transientOn);

    macroHoverTween.advance();
    macroPressTween.advance();

    decideRepaint (now, fadeTarget);
}

void GainAudioProcessorEditor::decideRepaint (double now, float fadeTarget)
{
    const auto period = effectFramePeriod (now);

    PaintedFrame current;
    current.macro = smoothedMacro;
    current.rawHeat = rawHeat;
    current.wordmarkGlow = juce::jlimit (0.0f, 1.0f, ((float) (macroSlider.getValue() / macroMaximum) - 0.5f) * 2.0f);
    current.highlight = macroHighlight();
    current.percent = nearestInt (macroSlider.getValue() * 100.0 / macroMaximum);
    current.shakeA = shakeA;
    current.shakeB = shakeB;
    current.streakCount = (std::int64_t) particles.streaks.size();
    current.boltCount = (std::int64_t) particles.bolts.size();
    current.entryOpen = macroEntry != nullptr;
    current.labelLit = bypassFade > 0.0f && labelLit;
    current.levelEnvelope = levelEnvelope;
    current.time = now;

    const auto fadeMoving = ! juce::approximatelyEqual (bypassFade, fadeTarget);
    const auto moving = ! particles.streaks.empty() || ! particles.bolts.empty() || fadeMoving || logoFlying;

    const auto staticChange = current.macro != lastPainted.macro || current.rawHeat != lastPainted.rawHeat
                              || current.wordmarkGlow != lastPainted.wordmarkGlow
                              || current.highlight != lastPainted.highlight || current.percent != lastPainted.percent
                              || current.entryOpen != lastPainted.entryOpen;

    const auto dynamicChange = moving || current.shakeA != lastPainted.shakeA || current.shakeB != lastPainted.shakeB
                               || current.streakCount != lastPainted.streakCount
                               || current.boltCount != lastPainted.boltCount
                               || current.levelEnvelope != lastPainted.levelEnvelope
                               || current.labelLit != lastPainted.labelLit;

    // Half a 120 Hz frame of slack, so a 60 Hz pace repaints on every 16 ms tick.
    const auto due = dynamicChange && now - lastPainted.time >= period - 1.0 / 120.0;

    // The display box with a 2-unit margin, in physical pixels.
    const auto s = (double) editorScale;
    auto dirty = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (213.0 * s), (int) std::floor (31.0 * s),
                                                           (int) std::ceil (484.0 * s), (int) std::ceil (359.0 * s));
    if (fadeMoving)
    {
        // The overlay covers everything while it fades.
        dirty = getLocalBounds();
        lastKnobArea = knobRepaintArea();
    }
    else if (logoFlying)
    {
        const auto knobArea = knobRepaintArea();
        dirty = uniteNonEmpty (uniteNonEmpty (dirty, knobArea), lastKnobArea);
        lastKnobArea = knobArea;
    }

    if (bypassFade > 0.0f)
        dirty = uniteNonEmpty (dirty, (bypassedLabelBounds() * editorScale).getSmallestIntegerContainer().expanded (2));

    if (staticChange || due)
    {
        lastPainted = current;
        repaint (dirty);
    }
}

void GainAudioProcessorEditor::shakeOffset (float& x, float& y, float amount, float threshold, float magnitude,
                                            juce::Random& rng)
{
    if (amount < threshold)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }

    // The jitter grows from 0 at the threshold; at full amount it reaches (0.85 - t) / (1 - t) of
    // the magnitude either way.
    const auto s = ((amount - threshold) / (1.0f - threshold)) * ((0.85f - threshold) / (1.0f - threshold));
    const auto r1 = std::min (rng.nextFloat(), 0.9999999f);
    const auto r2 = std::min (rng.nextFloat(), 0.9999999f);
    x = (r1 - 0.5f) * s * magnitude * 2.0f;
    y = (r2 - 0.5f) * s * magnitude * 2.0f;
}

void GainAudioProcessorEditor::setFadedAlpha (juce::Component* component, float amount)
{
    if (component == nullptr)
        return;

    const auto alpha = 0.42f + 0.58f * juce::jlimit (0.0f, 1.0f, amount);
    if (! juce::approximatelyEqual (component->getAlpha(), alpha))
        component->setAlpha (alpha);
}

void GainAudioProcessorEditor::startMacroTweens()
{
    // Direction and clock only: each continues from where it stands on the next advance.
    macroHoverTween.start (macroHovered, false);
    macroPressTween.start (draggingMacro, false);
}

//==============================================================================
// Macro knob interaction. The knob is painted, not a child: the editor hit-tests the rectangles the
// last paint stored, in logical units.

bool GainAudioProcessorEditor::isOverMacroKnob (juce::Point<float> physical) const noexcept
{
    return macroKnobArea.contains (logicalPoint (physical, editorScale));
}

bool GainAudioProcessorEditor::isOverMacroValue (juce::Point<float> physical) const noexcept
{
    return macroValueArea.contains (logicalPoint (physical, editorScale));
}

void GainAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto hovered = isOverMacroKnob (e.position);
    if (hovered == macroHovered)
        return;

    macroHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    startMacroTweens();
}

void GainAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    if (! macroHovered)
        return;

    macroHovered = false;
    setMouseCursor (juce::MouseCursor());
    startMacroTweens();
}

void GainAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (macroEntry != nullptr)
        return;

    if (e.mods.isRightButtonDown())
    {
        if (isOverMacroValue (e.position) || isOverMacroKnob (e.position))
            openMacroValueEntry();
        return;
    }

    if (isOverMacroKnob (e.position))
    {
        dragStartY = e.y;
        dragStartValue = macroSlider.getValue();
        draggingMacro = true;
        startMacroTweens();
    }
}

void GainAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingMacro)
        return;

    // Physical pixels, so the knob's travel feels the same at every scale; up raises the value.
    const auto value = (double) (dragStartY - e.y) * macroDragPerPixel + dragStartValue;
    macroSlider.setValue (juce::jlimit (0.0, macroMaximum, value), juce::sendNotificationAsync);
}

void GainAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    draggingMacro = false;
    startMacroTweens();
}

void GainAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (macroEntry != nullptr)
        return;

    if (isOverMacroValue (e.position))
    {
        openMacroValueEntry();
        return;
    }

    if (! isOverMacroKnob (e.position))
        return;

    // Back to the value the loaded preset stores, else the parameter's default.
    if (auto* knub = processor.parameters.getParameter ("knub"))
    {
        const auto fallback = (double) knub->convertFrom0to1 (knub->getDefaultValue());
        const auto value = presetValueFor ("knub", fallback);
        macroSlider.setValue (juce::jlimit (0.0, macroMaximum, value), juce::sendNotificationAsync);
    }
}

juce::String GainAudioProcessorEditor::getTooltip()
{
    return isOverMacroKnob (getMouseXYRelative().toFloat()) ? "KNUB - Knubben your sound" : juce::String();
}

void GainAudioProcessorEditor::openMacroValueEntry()
{
    if (macroEntry != nullptr)
        return;

    macroEntry = std::make_unique<juce::TextEditor>();
    auto& field = *macroEntry;
    addAndMakeVisible (field);
    field.setBounds (macroValueArea);
    field.setTransform (juce::AffineTransform::scale (editorScale));

    // Font, colours and layout first: the field applies them to the text it is given afterwards.
    const auto& s = scheme != nullptr ? *scheme : colourSchemeAt (0);
    field.setFont (getTitleFont (34.0f));
    field.setJustification (juce::Justification::centred);
    field.setIndents (2, 4);
    field.setBorder (juce::BorderSize<int> (0));
    field.setInputRestrictions (3, "0123456789");
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, s.text);
    field.setColour (juce::TextEditor::highlightedTextColourId, s.text);
    field.setColour (juce::TextEditor::highlightColourId, s.primary.withAlpha (alphaByte (0.35f)));
    field.setColour (juce::CaretComponent::caretColourId, s.primary);

    field.setText (juce::String (nearestInt (macroSlider.getValue() * 100.0 / macroMaximum)), false);
    field.selectAll();

    // The callbacks act only while this very field is the open entry: a closed field waits for its
    // deletion and may still report a focus loss.
    const juce::Component::SafePointer<GainAudioProcessorEditor> safeThis (this);
    const auto* fieldAddress = &field;
    const auto whenOpen = [safeThis, fieldAddress] (void (GainAudioProcessorEditor::*action)()) {
        return [safeThis, fieldAddress, action] {
            if (safeThis != nullptr && safeThis->macroEntry.get() == fieldAddress)
                (safeThis.getComponent()->*action)();
        };
    };
    field.onReturnKey = whenOpen (&GainAudioProcessorEditor::commitMacroValueEntry);
    field.onFocusLost = whenOpen (&GainAudioProcessorEditor::commitMacroValueEntry);
    field.onEscapeKey = whenOpen (&GainAudioProcessorEditor::closeMacroValueEntry);

    field.grabKeyboardFocus();

    macroEntryCommitter = std::make_unique<OutsideClickCommitter> (field, whenOpen (&GainAudioProcessorEditor::commitMacroValueEntry));
    repaint();
}

void GainAudioProcessorEditor::commitMacroValueEntry()
{
    if (macroEntry == nullptr)
        return;

    // The typed percentage (leading number; none reads as 0) back to 0..127.
    const auto percent = macroEntry->getText().trim().getDoubleValue();
    const auto value = juce::jlimit (0.0, 100.0, percent) * macroMaximum / 100.0;
    macroSlider.setValue (juce::jlimit (macroSlider.getMinimum(), macroSlider.getMaximum(), value),
                          juce::sendNotificationAsync);
    closeMacroValueEntry();
}

void GainAudioProcessorEditor::closeMacroValueEntry()
{
    macroEntryCommitter.reset();

    if (macroEntry != nullptr)
    {
        // The field may be inside its own key or focus callback: take it off the editor now and
        // delete it from a later message.
        std::shared_ptr<juce::TextEditor> field (macroEntry.release());
        removeChildComponent (field.get());
        juce::MessageManager::callAsync ([field]() mutable { field.reset(); });
    }

    repaint();
}

//==============================================================================
// Painting. Everything below is in logical units of the 700 x 358 space unless said.

void GainAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (editorScale));
    const auto& s = scheme != nullptr ? *scheme : colourSchemeAt (0);
    ++paintCount;

    const auto width = (float) logicalWidth;
    const auto height = (float) closedHeight;

    if (clockSeconds() - lastResizeTime < backgroundCacheHoldOff)
    {
        // Mid-resize: draw directly rather than rebuild an image for every frame of a drag.
        drawBackground (g, width, height, s, 0.0f);
        drawWells (g, s);
        drawSoftClipLabel (g, s);
    }
    else
    {
        const auto f = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto cacheWidth = (int) std::ceil (width * f);
        const auto cacheHeight = (int) std::ceil (height * f);

        if (! backgroundCache.isValid() || backgroundCache.getWidth() != cacheWidth
            || backgroundCache.getHeight() != cacheHeight || backgroundCacheScheme != &s)
        {
            backgroundCacheScheme = &s;
            backgroundCache = juce::Image (juce::Image::ARGB, std::max (cacheWidth, 1), std::max (cacheHeight, 1), true,
                                           juce::NativeImageType());
            juce::Graphics cacheContext (backgroundCache);
            cacheContext.addTransform (juce::AffineTransform::scale (f));
            drawBackground (cacheContext, width, height, s, f);
            drawWells (cacheContext, s);
            drawSoftClipLabel (cacheContext, s);
        }

        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / f), false);
    }

    // The wordmark glows as the macro passes its half-way point (never on light schemes).
    const auto light = isLightScheme (s);
    const auto macro = (float) (macroSlider.getValue() / macroMaximum);
    const auto glow = light ? 0.0f : 0.8f * juce::jlimit (0.0f, 1.0f, (macro - 0.5f) * 2.0f);
    {
        const auto font = getTitleFont (43.5f);
        const juce::Rectangle<float> box (215.0f + shakeB.x, 52.5f + shakeB.y, 267.0f, 50.0f);
        drawSlantedGlowText (g, "KNUB", box, font, s.primary, 15.0f, glow, juce::Justification::centred);
        drawSlantedText (g, "KNUB", box, font, s, s.text, s.primary, 15.0f, 3, 3, 0.45f, 4, juce::Justification::centred);
    }

    drawMacroDisplay (g, s);

    // The macro's percentage, the number and its sign centred on the knob's axis.
    const auto number = juce::String (nearestInt (macroSlider.getValue() * 100.0 / macroMaximum));
    const auto numberFont = getTitleFont (34.0f);
    const auto signFont = getTitleFont (26.0f);
    const auto numberWidth = std::ceil (numberFont.getStringWidthFloat (number));
    const auto signWidth = std::ceil (signFont.getStringWidthFloat ("%"));
    constexpr float signGap = 3.0f, readoutHeight = 46.0f;
    const auto total = numberWidth + signGap + signWidth;
    const auto x0 = 216.0f + shakeA.x + 133.5f - total / 2.0f;
    const auto y0 = 269.0f + shakeA.y;

    macroValueArea = { juce::roundToInt (x0 - 6.0f), juce::roundToInt (y0), juce::roundToInt (total + 12.0f),
                       (int) readoutHeight };

    if (macroEntry != nullptr)
        return; // the typed entry covers the read-out

    const juce::Rectangle<float> numberBox (x0, y0, numberWidth, readoutHeight);
    const juce::Rectangle<float> signBox (x0 + numberWidth + signGap, y0, signWidth, readoutHeight);
    drawSlantedGlowText (g, number, numberBox, numberFont, s.primary, 15.0f, glow, juce::Justification::centred);
    drawSlantedGlowText (g, "%", signBox, signFont, s.primary, 15.0f, glow, juce::Justification::centred);
    drawSlantedText (g, number, numberBox, numberFont, s, s.text, s.primary, 15.0f, 2, 2, 0.45f, 4,
                     juce::Justification::centred);
    drawSlantedText (g, "%", signBox, signFont, s, s.text, s.primary, 15.0f, 2, 2, 0.45f, 3, juce::Justification::centred);
}

void GainAudioProcessorEditor::drawBackground (juce::Graphics& g, float w, float h, const ColourScheme& s,
                                               float physicalScale)
{
    const auto light = isLightScheme (s);
    const auto pick = [light] (float lightValue, float darkValue) { return light ? lightValue : darkValue; };

    const auto base = mixToText (s, pick (0.08085f, 0.058f));
    g.setColour (base);
    g.fillRect (0.0f, 0.0f, w, h);

    {
        // A radial glow squashed vertically (y' = 0.4625 y + 110.1875) into a 400 x 185 ellipse
        // around (325, 205): a bright centre on dark schemes, darker edges on light ones.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.4625f, 110.1875f));
        juce::ColourGradient glow (mixToText (s, pick (0.0f, 0.205f)), 325.0f, 205.0f, base, 725.0f, 205.0f, true);
        glow.addColour (0.45, mixToText (s, pick (0.022f, 0.165f)));
        glow.addColour (0.75, mixToText (s, pick (0.04675f, 0.12f)));
        g.setGradientFill (glow);
        g.fillRect (-195.0f, -315.0f, 1040.0f, 1040.0f);
    }

    // Film grain at three times the device resolution, drawn back reduced with nearest-neighbour
    // sampling so each device pixel shows one of nine samples. The pattern is seeded: the same on
    // every rebuild.
    const auto p = physicalScale > 0.0f ? physicalScale : g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto q = 3.0f * p;
    const auto grainWidth = std::max (1, (int) std::ceil (q * w));
    const auto grainHeight = std::max (1, (int) std::ceil (q * h));
    const auto colour = light ? juce::Colours::black.withAlpha ((juce::uint8) 46) : s.text.withAlpha ((juce::uint8) 15);

    if (! grainImage.isValid() || grainImage.getWidth() != grainWidth || grainImage.getHeight() != grainHeight
        || grainColour != colour)
    {
        grainColour = colour;
        grainImage = juce::Image (juce::Image::ARGB, grainWidth, grainHeight, true, juce::NativeImageType());

        const auto alpha = (int) colour.getAlpha();
        const auto premultiply = [alpha] (juce::uint8 c) { return (juce::uint8) (((int) c * alpha + 127) / 256); };
        juce::PixelARGB grain;
        grain.setARGB ((juce::uint8) alpha, premultiply (colour.getRed()), premultiply (colour.getGreen()),
                       premultiply (colour.getBlue()));

        constexpr float grainDensity = 0.3f;
        juce::Random rng (20993);
        const juce::Image::BitmapData pixels (grainImage, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < grainHeight; ++y)
            for (int x = 0; x < grainWidth; ++x)
                if (rng.nextFloat() < grainDensity)
                    *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)) = grain;
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (grainImage, juce::AffineTransform::scale (1.0f / q), false);
    }

    // Header band and its rule.
    g.setColour (mixToText (s, pick (0.0105f, 0.035f)));
    g.fillRect (0.0f, 0.0f, w, 33.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (light ? 52 : 115)));
    g.fillRect (0.0f, 32.0f, w, 1.0f);
}

void GainAudioProcessorEditor::drawWells (juce::Graphics& g, const ColourScheme& s)
{
    const auto light = isLightScheme (s);

    g.setColour ((light ? juce::Colours::white : s.text).withAlpha ((juce::uint8) 7));
    g.fillRect (0.0f, 33.0f, 167.0f, 1.0f);
    g.fillRect (530.0f, 33.0f, 170.0f, 1.0f);

    struct Well
    {
        juce::Rectangle<float> area;
        bool leftShade, rightShade;
    };
    const std::array<Well, 3> wells { {
        { { 215.0f, 33.0f, 267.0f, 324.0f }, true, true },
        { { 167.0f, 33.0f, 48.0f, 324.0f }, true, false },
        { { 482.0f, 33.0f, 48.0f, 324.0f }, false, true },
    } };

    const auto edge = juce::Colours::black.withAlpha ((juce::uint8) (light ? 80 : 178));
    const auto topShade = juce::Colours::black.withAlpha ((juce::uint8) (light ? 52 : 115));
    const auto bottomShade = (light ? juce::Colours::white : juce::Colours::black).withAlpha ((juce::uint8) 87);
    const auto sideShade = juce::Colours::black.withAlpha ((juce::uint8) (light ? 46 : 102));
    constexpr float topDepth = 8.0f, bottomDepth = 6.0f, sideDepth = 6.0f;

    for (const auto& well : wells)
    {
        const auto [x, y, w, h] = std::array<float, 4> { well.area.getX(), well.area.getY(), well.area.getWidth(),
                                                         well.area.getHeight() };

        g.setColour (s.text.withAlpha ((juce::uint8) 8));
        g.fillRect (well.area);

        g.setColour (edge);
        g.fillRect (x - 0.5f, y, 1.0f, h);
        g.fillRect (x + w - 0.5f, y, 1.0f, h);

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (well.area.toNearestInt());

        g.setGradientFill (juce::ColourGradient (topShade, x, y, topShade.withAlpha ((juce::uint8) 0), x, y + topDepth, false));
        g.fillRect (x, y, w, topDepth);

        g.setGradientFill (juce::ColourGradient (bottomShade, x, y + h, bottomShade.withAlpha ((juce::uint8) 0), x,
                                                 y + h - bottomDepth, false));
        g.fillRect (x, y + h - bottomDepth, w, bottomDepth);

        if (well.leftShade)
        {
            g.setGradientFill (juce::ColourGradient (sideShade, x, y, sideShade.withAlpha ((juce::uint8) 0), x + sideDepth, y, false));
            g.fillRect (x, y, sideDepth, h);
        }

        if (well.rightShade)
        {
            g.setGradientFill (juce::ColourGradient (sideShade, x + w, y, sideShade.withAlpha ((juce::uint8) 0),
                                                     x + w - sideDepth, y, false));
            g.fillRect (x + w - sideDepth, y, sideDepth, h);
        }
    }
}

void GainAudioProcessorEditor::drawSoftClipLabel (juce::Graphics& g, const ColourScheme& s)
{
    const auto font = getTitleFont (11.0f);
    const auto text = juce::String ("SOFT CLIP");
    const juce::Rectangle<float> box (35.0f, 39.0f, std::ceil (font.getStringWidthFloat (text)) + 6.0f, 24.0f);
    drawShearedTextPath (g, text, box, font, s, s.text, 15.0f);
}

void GainAudioProcessorEditor::drawMacroDisplay (juce::Graphics& g, const ColourScheme& s)
{
    const auto light = isLightScheme (s);
    const auto v = juce::jlimit (0.0f, 1.0f, smoothedMacro);
    const auto angle = sweepStart + sweepAngle * v;
    const juce::Point<float> centre { knobCentreX, knobCentreY };

    macroKnobArea = macroKnobRect;

    {
        // Glow and particles stay inside the display well.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (displayBox);

        juce::ColourGradient glow (s.primary.withAlpha ((juce::uint8) 26), centre, s.primary.withAlpha ((juce::uint8) 0),
                                   centre.translated (118.0f, 0.0f), true);
        glow.addColour (0.45, s.primary.withAlpha ((juce::uint8) 10));
        g.setGradientFill (glow);
        g.fillEllipse (231.5f, 74.0f, 236.0f, 236.0f);

        renderParticles (g, particles, s, knobFaceRadius);
    }

    // A faint lit edge toward the upper left and the drop shadow toward the lower right.
    juce::Path disc;
    disc.addEllipse (291.5f, 134.0f, 116.0f, 116.0f);
    knobRimCache.drawPathShadow (g, disc, (light ? juce::Colours::white : s.text).withAlpha ((juce::uint8) 22), { -6, -7 }, {});
    knobShadowCache.drawPathShadow (g, disc, juce::Colours::black.withAlpha ((juce::uint8) 158), { 6, 8 }, {});

    if (knobDrawable != nullptr)
    {
        knobDrawable->setTransform (juce::AffineTransform::scale (58.0f / 106.0f).translated (232.65353f, 75.15408f));
        knobDrawable->draw (g, 1.0f);
    }

    {
        // Rim ring: an even-odd ring lit from below.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path ring;
        ring.addEllipse (296.66522f, 139.16524f, 105.66953f, 105.66953f);
        ring.addEllipse (301.20059f, 143.70059f, 96.59883f, 96.59883f);
        ring.setUsingNonZeroWinding (false);
        g.reduceClipRegion (ring);

        juce::ColourGradient rim (scaledColour (s.bg, 20.0f / 31.0f), 349.5f, 154.31897f,
                                  mixToText (s, light ? 0.198f : 0.66f), 349.5f, 229.68103f, false);
        rim.addColour (0.5, mixToText (s, light ? 0.093f : 0.31f));
        g.setGradientFill (rim);
        g.fillEllipse (295.16522f, 137.66524f, 108.66953f, 108.66953f);
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path inner;
        inner.addEllipse (301.20059f, 143.70059f, 96.59883f, 96.59883f);
        g.reduceClipRegion (inner);

        juce::ColourGradient line (scaledColour (s.bg, 0.625f), 349.5f, 157.22443f, mixToText (s, light ? 0.285f : 0.95f),
                                   349.5f, 226.77557f, false);
        line.addColour (0.5, mixToText (s, light ? 0.093f : 0.31f));
        g.setGradientFill (line);
        g.drawEllipse (301.97339f, 144.47337f, 95.05325f, 95.05325f, 1.54558f);
    }

    constexpr float arcRadius = 67.83626f;
    {
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, sweepStart, sweepStart + sweepAngle, true);
        g.setColour (s.panel.interpolatedWith (s.text, light ? 0.042f : 0.14f));
        g.strokePath (track, juce::PathStrokeType (3.83019f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (v > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, sweepStart, angle, true);
        g.setGradientFill (juce::ColourGradient (s.primary, centre.x - arcRadius, centre.y, s.secondary,
                                                 centre.x + arcRadius, centre.y, false));
        g.strokePath (value, juce::PathStrokeType (2.75774f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The logo on the knob face stands upright at the maximum and turns back by up to 270 degrees;
    // while bypassed it flies instead (paintOverChildren).
    if (bypassFade <= 0.0f && logoDrawable != nullptr && logoDrawable->getDrawableBounds().getHeight() > 0.0f)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation ((v - 1.0f) * sweepAngle, centre.x, centre.y));
        logoDrawable->setTransform (juce::AffineTransform::scale (logoScale)
                                        .translated (centre.x - logoScale * logoAnchor.x, centre.y - logoScale * logoAnchor.y));
        logoDrawable->draw (g, 0.5f);
    }

    // The pointer: a rounded bar from radius 53.1 in to 37.0, with a glow, a bright-to-dark fill
    // and a darker tip.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (centre.x, centre.y);
    constexpr float pointerX = -2.41497f, pointerOuter = -53.12936f, pointerWidth = 4.82994f;
    constexpr float pointerLength = 16.09980f, pointerInner = -37.02955f, tipDepth = 0.80499f;

    juce::Path pointer;
    pointer.addRoundedRectangle (pointerX, pointerOuter, pointerWidth, pointerLength, -pointerX);
    pointer.applyTransform (toKnob);

    drawGlowStroke (g, pointer, s.primary, knobFaceRadius, macroHighlight());

    g.setGradientFill (juce::ColourGradient (towardWhite (s.primary, 20.0f / 21.0f),
                                             juce::Point<float> (0.0f, pointerOuter).transformedBy (toKnob),
                                             scaledColour (s.primary, 5.0f / 6.0f),
                                             juce::Point<float> (0.0f, pointerInner).transformedBy (toKnob), false));
    g.fillPath (pointer);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (pointer);
        juce::Path tip;
        tip.addRectangle (pointerX, pointerOuter, pointerWidth, tipDepth);
        tip.applyTransform (toKnob);
        g.setColour (juce::Colours::black.withAlpha (alphaByte (light ? 0.1125f : 0.25f)));
        g.fillPath (tip);
    }
}

//==============================================================================
// Bypass overlay.

juce::Rectangle<float> GainAudioProcessorEditor::bypassedLabelBounds() const
{
    // A band 8 units high under the maker name, centred between its baseline and the header's
    // bottom edge (33).
    constexpr float headerBottom = 33.0f, labelHeight = 8.0f;
    const auto layout = brandBadge.wordmarkLayout();
    const auto badge = brandBadge.getPosition().toFloat();
    const auto y0 = badge.y + layout.top + layout.baseline;
    return { badge.x + layout.x, y0 + (headerBottom - y0 - labelHeight) / 2.0f, layout.width, labelHeight };
}

void GainAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto f = bypassFade;
    if (f <= 0.0f)
        return;

    const auto s = editorScale;
    const auto& sc = scheme != nullptr ? *scheme : colourSchemeAt (0);

    // Vignette, physical pixels: the background colour over everything but a soft capsule around
    // the brand badge. Built at a quarter of the resolution and cached against the window size and
    // the badge's bounds.
    const VignetteKey key { getWidth(), getHeight(), brandBadge.getBoundsInParent() };
    if (! vignette.isValid() || key != vignetteKey)
    {
        vignetteKey = key;
        constexpr int reduction = 4;
        const auto imageWidth = std::max ((key.width + reduction - 1) / reduction, 1);
        const auto imageHeight = std::max ((key.height + reduction - 1) / reduction, 1);
        vignette = juce::Image (juce::Image::SingleChannel, imageWidth, imageHeight, false, juce::SoftwareImageType());

        const auto badge = key.badge.toFloat();
        const auto margin = 4.0f * s;
        const auto hx = std::max (badge.getWidth() + 2.0f * margin, 0.0f) / 2.0f;
        const auto hy = std::max (badge.getHeight() + 2.0f * margin, 0.0f) / 2.0f;
        const auto cx = badge.getX() - margin + hx;
        const auto cy = badge.getY() - margin + hy;
        const auto radius = hy;
        const auto halfLength = std::max (hx - hy, 0.0f);
        const auto softness = std::max (64.0f * s, 1.0f);

        const juce::Image::BitmapData pixels (vignette, juce::Image::BitmapData::writeOnly);
        for (int j = 0; j < imageHeight; ++j)
        {
            for (int i = 0; i < imageWidth; ++i)
            {
                const auto px = ((float) i + 0.5f) * (float) reduction;
                const auto py = ((float) j + 0.5f) * (float) reduction;
                // Signed distance to the capsule, then a smootherstep 6t^5 - 15t^4 + 10t^3 over the softness.
                const auto dx = std::abs (px - cx) - halfLength;
                const auto dy = std::abs (py - cy);
                const auto d = std::hypot (std::max (dx, 0.0f), std::max (dy, 0.0f)) + std::min (std::max (dx, dy), 0.0f) - radius;
                const auto t = juce::jlimit (0.0f, 1.0f, d / softness);
                const auto eased = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
                *pixels.getPixelPointer (i, j) = (juce::uint8) qfn::nearestEven (eased * 255.0f);
            }
        }
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setColour (sc.bg.withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, 0.88f * f))));
        g.drawImageTransformed (vignette, juce::AffineTransform::scale (4.0f, 4.0f), true);
    }

    if (labelLit)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (s));
        g.setFont (getUiFontBold (6.88f).withExtraKerningFactor (0.22f));
        g.setColour (sc.primary.withAlpha (alphaByte (f)));
        g.drawText ("BYPASSED", bypassedLabelBounds(), juce::Justification::centred, false);
    }

    // The flying logo: it slides from the knob to its flight position, grows to 1.9 times its knob
    // size and unwinds to upright as the fade completes; each bounce changes its tint.
    const auto index = ((logoBounces % 4) + 4) % 4;
    auto* logo = logoVariants[(size_t) index].get();
    if (logo == nullptr || logo->getDrawableBounds().getHeight() <= 0.0f)
        return;

    const auto k = (0.9f * f + 1.0f) * logoScale;
    const juce::Point<float> position { knobCentreX + (logoX - knobCentreX) * f, knobCentreY + (logoY - knobCentreY) * f };
    const auto theta = (1.0f - f) * (juce::jlimit (0.0f, 1.0f, smoothedMacro) - 1.0f) * sweepAngle;

    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (s));
    g.addTransform (juce::AffineTransform::rotation (theta, position.x, position.y));

    const auto drawCentredDrawable = [&] (juce::Drawable& drawable, float opacity) {
        drawable.setTransform (juce::AffineTransform::scale (k).translated (position.x - k * logoAnchor.x,
                                                                            position.y - k * logoAnchor.y));
        drawable.draw (g, opacity);
    };

    const auto opacity = 0.5f + 0.5f * f;
    if (index != 0)
    {
        // The tinted variant fades in over the plain one.
        if (1.0f - f > 0.0f && logoVariants[0] != nullptr)
            drawCentredDrawable (*logoVariants[0], opacity);
        if (f > 0.0f)
            drawCentredDrawable (*logo, f * opacity);
    }
    else
    {
        drawCentredDrawable (*logo, opacity);
    }
}
