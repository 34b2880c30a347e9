#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterLayout.h"
#include "processor/ShiftControl.h"
#include "ui/controls/FrequencyText.h"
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
    Tween tween;
    tween.from = 0.0f;
    tween.to = 1.0f;
    tween.durationMs = durationMs;
    tween.easeForward = TweenEasing::cubicOut;
    tween.easeBackward = TweenEasing::sineIn;
    return tween;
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
        setEditorScale ((float) prefs->file->getDoubleValue ("editorScale", 1.0));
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

void GainAudioProcessorEditor::timerCallback()
{
    stepParameterGlides();
}

void GainAudioProcessorEditor::shakeOffset (float& x, float& y, float, float, float, juce::Random&)
{
    x = 0.0f;
    y = 0.0f;
}

void GainAudioProcessorEditor::setFadedAlpha (juce::Component*, float) {}

void GainAudioProcessorEditor::startMacroTweens() {}

void GainAudioProcessorEditor::mouseMove (const juce::MouseEvent&) {}

void GainAudioProcessorEditor::mouseExit (const juce::MouseEvent&) {}

void GainAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}

void GainAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}

void GainAudioProcessorEditor::mouseUp (const juce::MouseEvent&) {}

void GainAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent&) {}

juce::String GainAudioProcessorEditor::getTooltip() { return {}; }

void GainAudioProcessorEditor::openMacroValueEntry() {}

void GainAudioProcessorEditor::commitMacroValueEntry() {}

void GainAudioProcessorEditor::closeMacroValueEntry() {}

void GainAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll ((scheme != nullptr ? *scheme : colourSchemeAt (0)).bg);
}

void GainAudioProcessorEditor::drawBackground (juce::Graphics&, float, float, const ColourScheme&, float) {}

void GainAudioProcessorEditor::drawWells (juce::Graphics&, const ColourScheme&) {}

void GainAudioProcessorEditor::drawSoftClipLabel (juce::Graphics&, const ColourScheme&) {}

void GainAudioProcessorEditor::drawMacroDisplay (juce::Graphics&, const ColourScheme&) {}

void GainAudioProcessorEditor::paintOverChildren (juce::Graphics&) {}

juce::Rectangle<float> GainAudioProcessorEditor::bypassedLabelBounds() const { return {}; }
