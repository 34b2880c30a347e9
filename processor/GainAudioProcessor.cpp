#include "processor/GainAudioProcessor.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double tailSeconds = 0.5;
constexpr float shiftCentre = 64.0f; // SHIFT knob position that means no shift
} // namespace

GainAudioProcessor::GainAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    buildColourSchemes(); // once per process; the settings below index into it
    loadEditorSettings();
    cacheParameterValues();
    // The hidden tree's bindings and recipes belong here, before the presets: every load rewrites them.
    createPresetLibrary(); // last: applying the default preset runs the load hooks
}

GainAudioProcessor::~GainAudioProcessor()
{
    parameters.removeParameterListener (qfn::ids::shiftSync, this);
    cancelPendingUpdate();
}

void GainAudioProcessor::loadEditorSettings()
{
    const auto prefs = KnubPrefs::get(); // held for this step only
    const auto& settings = *prefs->file;
    colourSchemeIndex.store (restoreColourScheme (settings.getValue ("themeName"), settings.getIntValue ("theme", 0)), relaxed);
    vfxEnabled.store (settings.getBoolValue ("vfxEnabled", true), relaxed);
    vfxFrameHz.store (limitVfxFrameHz (settings.getIntValue ("vfxHz", 0)), relaxed);
}

int GainAudioProcessor::limitVfxFrameHz (int hz) noexcept
{
    constexpr int slowestHz = 5, fastestHz = 60;
    if (hz <= 0)
        return 0;
    return juce::jlimit (slowestHz, fastestHz, hz);
}

void GainAudioProcessor::cacheParameterValues()
{
    namespace ids = qfn::ids;
    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };

    knubValue = raw (ids::knub);
    buzzValue = raw (ids::buzz);
    wdWideValue = raw (ids::wdWide);
    dispValue = raw (ids::disp);
    dispFreqValue = raw (ids::dispFreq);
    shiftValue = raw (ids::shift);
    shiftFreqValue = raw (ids::shiftFreq);
    shiftSyncValue = raw (ids::shiftSync);
    dispOnValue = raw (ids::dispOn);
    shiftOnValue = raw (ids::shiftOn);
    tsOnValue = raw (ids::tsOn);

    shiftSyncActive.store (isShiftSyncOn(), relaxed);
    parameters.addParameterListener (ids::shiftSync, this);

    dryWetValue = raw (ids::dryWet);
    softClipValue = raw (ids::softClip);
    inGainValue = raw (ids::inGain);
    outGainValue = raw (ids::outGain);
    inHpValue = raw (ids::inHp);
    inLpValue = raw (ids::inLp);
    outHpValue = raw (ids::outHp);
    outLpValue = raw (ids::outLp);
    mixValue = raw (ids::mix);
    dryGainValue = raw (ids::dryGain);
    tightValue = raw (ids::tight);
    tightOnValue = raw (ids::tightOn);

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (ids::bypass));

    inHpResValue = raw (ids::inHpRes);
    inLpResValue = raw (ids::inLpRes);
    outHpResValue = raw (ids::outHpRes);
    outLpResValue = raw (ids::outLpRes);
    inHpShelfValue = raw (ids::inHpShelf);
    inLpShelfValue = raw (ids::inLpShelf);
    outHpShelfValue = raw (ids::outHpShelf);
    outLpShelfValue = raw (ids::outLpShelf);
    inHpSlopeValue = raw (ids::inHpSlope);
    inLpSlopeValue = raw (ids::inLpSlope);
    outHpSlopeValue = raw (ids::outHpSlope);
    outLpSlopeValue = raw (ids::outLpSlope);

    inEq1FreqValue = raw (ids::inEq1Freq);
    inEq1GainValue = raw (ids::inEq1Gain);
    inEq1QValue = raw (ids::inEq1Q);
    outEq1FreqValue = raw (ids::outEq1Freq);
    outEq1GainValue = raw (ids::outEq1Gain);
    outEq1QValue = raw (ids::outEq1Q);
    inEq2FreqValue = raw (ids::inEq2Freq);
    inEq2GainValue = raw (ids::inEq2Gain);
    inEq2QValue = raw (ids::inEq2Q);
    outEq2FreqValue = raw (ids::outEq2Freq);
    outEq2GainValue = raw (ids::outEq2Gain);
    outEq2QValue = raw (ids::outEq2Q);

    inEqOnValue = raw (ids::inEqOn);
    // The dry path binds its own fifteen values (prefix "dry") at this point.
    outEqOnValue = raw (ids::outEqOn);
    fuzzToneOnValue = raw (ids::fuzzToneOn);
    fuzzToneFreqValue = raw (ids::fuzzToneFreq);
    fuzzToneWidthValue = raw (ids::fuzzToneWidth);
}

void GainAudioProcessor::createPresetLibrary()
{
    presetManager = std::make_unique<PresetManager> (parameters);
    presetManager->seedFactoryPresets();
    presetManager->rescanPresets();
    parameters.state.addListener (presetManager.get());

    presetManager->setOnBeforeLoad ([this] { handleBeforePresetLoad(); });
    presetManager->setOnAfterLoad ([this] { handleAfterPresetLoad(); });

    // A new instance starts with the user's default preset, else the first of the list (none when
    // the list is empty: the parameters keep their defaults).
    const auto prefs = KnubPrefs::get(); // held for this step only
    presetManager->migrateLegacyDefault();
    if (! presetManager->selectPresetByName (prefs->file->getValue ("defaultPreset")))
        presetManager->selectPreset (0);
}

//==============================================================================
const juce::String GainAudioProcessor::getName() const { return "KNUB"; }

void GainAudioProcessor::prepareToPlay (double, int) {}

void GainAudioProcessor::releaseResources() {}

void GainAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double GainAudioProcessor::getTailLengthSeconds() const { return tailSeconds; }

bool GainAudioProcessor::acceptsMidi() const { return false; }

bool GainAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* GainAudioProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* GainAudioProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }

bool GainAudioProcessor::hasEditor() const { return true; }

int GainAudioProcessor::getNumPrograms() { return 1; }

int GainAudioProcessor::getCurrentProgram() { return 0; }

void GainAudioProcessor::setCurrentProgram (int) {}

const juce::String GainAudioProcessor::getProgramName (int) { return {}; }

void GainAudioProcessor::changeProgramName (int, const juce::String&) {}

void GainAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void GainAudioProcessor::setStateInformation (const void*, int) {}

bool GainAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
bool GainAudioProcessor::isShiftSyncOn() const noexcept
{
    return shiftSyncValue != nullptr && shiftSyncValue->load (relaxed) > 0.5f;
}

void GainAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != qfn::ids::shiftSync || loadingState.load (relaxed))
        return;

    // The stash moves the SHIFT knob, which an editor may be showing: only the message thread may
    // do that. Host automation arrives on other threads, so it is posted instead.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        switchShiftStash();
    else
        triggerAsyncUpdate();
}

void GainAudioProcessor::handleAsyncUpdate()
{
    switchShiftStash();
}

void GainAudioProcessor::switchShiftStash()
{
    const auto enteringSync = isShiftSyncOn();
    const auto leavingSync = shiftSyncActive.load (relaxed);
    if (enteringSync == leavingSync)
        return;

    if (auto* shift = parameters.getParameter (qfn::ids::shift))
    {
        const auto current = shiftValue != nullptr ? shiftValue->load (relaxed) : shiftCentre;
        auto& leftStash = leavingSync ? shiftStashSync : shiftStashFree;
        auto& leftSeen = leavingSync ? shiftStashSyncSeen : shiftStashFreeSeen;
        leftStash.store (current, relaxed);
        leftSeen.store (true, relaxed);

        const auto& enteredStash = enteringSync ? shiftStashSync : shiftStashFree;
        const auto& enteredSeen = enteringSync ? shiftStashSyncSeen : shiftStashFreeSeen;
        if (enteredSeen.load (relaxed))
            shift->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, shift->convertTo0to1 (enteredStash.load (relaxed))));
    }

    shiftSyncActive.store (enteringSync, relaxed);
}

void GainAudioProcessor::handleBeforePresetLoad()
{
    loadingState.store (true, relaxed);
}

void GainAudioProcessor::handleAfterPresetLoad()
{
    shiftSyncActive.store (isShiftSyncOn(), relaxed);
    cancelPendingUpdate(); // a flip posted before the load must not act on the preset's knob
    resetChainParameters();
    loadingState.store (false, relaxed);
}

void GainAudioProcessor::resetChainParameters()
{
    // The hidden tree's recipes and the macro change detectors are rewritten here once the chains
    // and the hidden tree are members.
}

// The framework's wrappers create the processor through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainAudioProcessor();
}
