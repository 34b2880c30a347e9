// The audio processor: its signal path, block by block, and the wiring of the parts it owns.

#include "processor/GainAudioProcessor.h"

#include "chains/BuzzChainRecipe.h"
#include "chains/KnubChainRecipe.h"
#include "chains/ProcessorStageRecipes.h"
#include "chains/WideChainRecipe.h"
#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"
#include "processor/MacroRange.h"
#include "presets/ColourSchemeRegistry.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterHandle.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/ShiftControl.h"
#include "ui/editor/GainAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using qfn::autoDryGainDb;
using qfn::bindBuzzChain;
using qfn::bindKnubChain;
using qfn::bindWideChain;
using qfn::BypassCrossfader;
using qfn::createChainParameterLayout;
using qfn::createParameterLayout;
using qfn::isShiftOff;
using qfn::KnubPrefs;
using qfn::loadBuzzChainRecipe;
using qfn::loadBuzzEqRecipe;
using qfn::loadKnubChainRecipe;
using qfn::loadOuterDynamicsRecipe;
using qfn::loadOuterEqRecipe;
using qfn::loadUserColourSchemes;
using qfn::loadWideChainRecipe;
using qfn::ParameterHandle;
using qfn::PresetManager;
using qfn::processEqPath;
using qfn::ScopeRing;
using qfn::shiftKnobCentre;
using qfn::shiftKnobToDivisionIndex;
using qfn::shiftKnobToHz;
using qfn::syncDivisionAt;
using qfn::themesDirectory;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double tailSeconds = 0.5;

constexpr int minOversamplingOrder = 0, maxOversamplingOrder = 4;

// Used when the host hands over a rate or block size that cannot be worked with.
constexpr double fallbackSampleRate = 44100.0;
constexpr int fallbackBlockSize = 1024;
constexpr int fallbackChannelCount = 2;

// Crossfade times of the switchable stages, in ms.
constexpr float dynamicsFadeMs = 120.0f;
constexpr float disperserFadeMs = 60.0f;
constexpr float stageFadeMs = 10.0f; // the EQs, SHIFT and the transient shaper
} // namespace

GainAudioProcessor::GainAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout()),
      chainParams (chainParamHost, nullptr, "ChainParams", createChainParameterLayout())
{
    // The stored scheme name may be a user scheme's: the registry holds those before it is resolved.
    loadUserColourSchemes (themesDirectory ("KNUB", "Quillfern"));
    loadEditorSettings();
    cacheParameterValues();
    bindHiddenParameters(); // before the presets: every load rewrites the recipes again
    bindMacroMapping();
    createPresetLibrary(); // last: applying the default preset runs the load hooks
}

GainAudioProcessor::~GainAudioProcessor() = default;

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

    dryWetValue = raw (ids::dryWet);
    softClipValue = raw (ids::softClip);
    inGainValue = raw (ids::inGain);
    outGainValue = raw (ids::outGain);
    mixValue = raw (ids::mix);
    dryGainValue = raw (ids::dryGain);
    tightValue = raw (ids::tight);
    tightOnValue = raw (ids::tightOn);

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (ids::bypass));

    inputEqValues.bind (parameters, ids::eq::inPath);
    outputEqValues.bind (parameters, ids::eq::outPath);
    dryPath.bind (parameters, ids::eq::dryPath);
    fuzzToneOnValue = raw (ids::fuzzToneOn);
    fuzzToneFreqValue = raw (ids::fuzzToneFreq);
    fuzzToneWidthValue = raw (ids::fuzzToneWidth);
}

void GainAudioProcessor::bindHiddenParameters()
{
    // Each binding is followed at once by its stage's fixed recipe.
    bindKnubChain (knubChain, chainParams);
    loadKnubChainRecipe (chainParams);
    bindBuzzChain (buzzChain, chainParams);
    loadBuzzChainRecipe (chainParams);
    bindWideChain (wideChain, chainParams);
    loadWideChainRecipe (chainParams);

    // Both bands' dispersers read one parameter set.
    qfn::dsp::bindDisperser (disperserStage.lowDisperser, chainParams, "dispz_");
    qfn::dsp::bindDisperser (disperserStage.highDisperser, chainParams, "dispz_");

    qfn::dsp::bindMultibandDynamics (outerDynamics, chainParams, "outer_mbd.");
    loadOuterDynamicsRecipe (chainParams);

    constexpr float transientBoostDepthDb = 30.0f;
    qfn::dsp::bindTransientShaper (transientShaper, parameters, qfn::ids::tsAmount, qfn::ids::tsSpeed);
    transientShaper.boostDepthDb = transientBoostDepthDb;
    transientShaper.updateCoefficients();

    qfn::dsp::bindEQEight (outerEq, chainParams, "outer_eq.");
    loadOuterEqRecipe (chainParams);
    qfn::dsp::bindEQEight (buzzEq, chainParams, "buzz_eq.");
    loadBuzzEqRecipe (chainParams);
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
    if (! presetManager->selectPresetByName (prefs->file->getValue (qfn::settingsKeys::defaultPreset)))
        presetManager->selectPreset (0);
}

//==============================================================================
const juce::String GainAudioProcessor::getName() const { return "KNUB"; }

void GainAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const std::lock_guard<std::mutex> lock (preparationMutex);
    // The wrapper sets the current rate before it prepares, on this thread; the silence gate follows it.
    prepareSignalPath (sampleRate, maximumExpectedSamplesPerBlock, getSampleRate());
}

void GainAudioProcessor::setOversamplingOrder (int order)
{
    const std::lock_guard<std::mutex> lock (preparationMutex);

    const auto newOrder = juce::jlimit (minOversamplingOrder, maxOversamplingOrder, order);
    if (newOrder == oversamplingOrder.load (relaxed))
        return;

    oversamplingOrder.store (newOrder, relaxed);

    // The last preparation's figures, guarded by the preparation lock held here: the framework's own
    // rate and block size may be rewritten by the host on another thread meanwhile.
    if (preparedBlockSize <= 0)
        return;

    // Suspending takes the callback lock, so a block in progress finishes before the stages change.
    // A caller that had suspended processing itself finds it still suspended afterwards.
    bool wasSuspended = false;
    {
        const juce::ScopedLock suspensionLock (getCallbackLock());
        wasSuspended = isSuspended();
        suspendProcessing (true);
    }
    prepareSignalPath (preparedSampleRate, preparedBlockSize, preparedGateSampleRate);
    if (! wasSuspended)
        suspendProcessing (false);
}

int GainAudioProcessor::preparationChannelCount() const noexcept
{
    const auto channels = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
    return channels > 0 ? channels : fallbackChannelCount;
}

int GainAudioProcessor::outerDynamicsLatencySamples() const noexcept
{
    return outerDynamics.getHostLatencySamples();
}

int GainAudioProcessor::signalPathLatencySamples() const noexcept
{
    // The knub chain delays its own dry path by exactly its modules' latency, so the two stages that
    // carry latency simply add up.
    return std::max (0, outerDynamicsLatencySamples() + knubChain.getLatencySamples());
}

void GainAudioProcessor::prepareSignalPath (double sampleRate, int maximumBlockSize, double gateSampleRate)
{
    // A ProcessSpec holds the block size unsigned: a negative size would wrap past every fallback.
    const auto rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : fallbackSampleRate;
    const auto maxBlock = maximumBlockSize >= 1 ? maximumBlockSize : fallbackBlockSize;
    const auto channels = preparationChannelCount();
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) maxBlock, (juce::uint32) channels };

    // Oversampling switches first: each module reads its own at prepare().
    const auto order = juce::jlimit (minOversamplingOrder, maxOversamplingOrder, oversamplingOrder.load (relaxed));
    buzzChain.getSaturator().oversamplingOrder = order;
    outerDynamics.oversamplingEnabled = order > 0;
    wideChain.getEnsembleChorus().oversamplingEnabled = false; // the ensembles always run at the host rate

    transientShaper.prepare (spec);
    outerDynamics.prepare (spec);
    tightGate.prepare (rate);
    knubChain.prepare (spec, order);
    buzzChain.prepare (spec);
    buzzChain.reset();
    wideChain.prepare (spec);
    wideChain.reset();
    disperserStage.prepare (spec);
    freqShift.prepare (spec);
    outerEq.prepare (spec);
    buzzEq.prepare (spec);
    inputFilters.prepare (rate);
    outputFilters.prepare (rate);
    inputBells.prepare (rate);
    outputBells.prepare (rate);

    // Only the outer dynamics stage has latency: its crossfader delays the bypassed signal to match.
    outerDynamicsLatency = outerDynamicsLatencySamples();
    dynamicsFader.prepare (rate, maxBlock, channels, outerDynamicsLatency, dynamicsFadeMs);
    disperserFader.prepare (rate, maxBlock, channels, 0, disperserFadeMs);
    outerEqFader.prepare (rate, maxBlock, channels, 0, stageFadeMs);
    buzzEqFader.prepare (rate, maxBlock, channels, 0, stageFadeMs);
    shiftFader.prepare (rate, maxBlock, channels, 0, stageFadeMs);
    inputEqFader.prepare (rate, maxBlock, channels, 0, stageFadeMs);
    outputEqFader.prepare (rate, maxBlock, channels, 0, stageFadeMs);
    transientFader.prepare (rate, maxBlock, channels, 0, stageFadeMs);
    dryPath.prepare (rate, maxBlock, channels);

    // The next block writes every value the processor's own mappings own. The chains' detectors keep
    // their state: their values survive a preparation.
    buzzEqDetector.rearm();
    outerEqDetector.rearm();
    dryWetDetector.rearm();

    silenceGate.prepare (gateSampleRate);

    dryBuffer.setSize (channels, maxBlock, false, true, true);
    tightSidechain.setSize (channels, maxBlock, false, true, true);

    totalLatencySamples = signalPathLatencySamples();
    if (totalLatencySamples != getLatencySamples())
        setLatencySamples (totalLatencySamples);

    // The host bypass replays the input this much later, so bypassing never moves the signal in time.
    hostBypass.prepare (channels, maxBlock, totalLatencySamples);

    preparedSampleRate = rate;
    preparedGateSampleRate = gateSampleRate;
    preparedBlockSize = maxBlock;
    preparedChannels = channels;
}

void GainAudioProcessor::releaseResources() {}

//==============================================================================
namespace
{
using qfn::dsp::readParameter;

constexpr float macroActiveAbove = 0.5f; // a macro (0..127) below this leaves its stages off
constexpr float silentBelowDb = -100.0f; // a gain of this many dB or less is silence

/** A switch parameter counts as on above 0.5; a missing one reads whenMissing. */
bool isSwitchOn (const std::atomic<float>* value, bool whenMissing) noexcept
{
    return value != nullptr ? value->load (relaxed) > 0.5f : whenMissing;
}

/** 10^(dB / 20) in single precision, and 0 at -100 dB or below. */
float gainForDb (float decibels) noexcept
{
    return decibels > silentBelowDb ? qfn::dsp::decibelsToGain (decibels) : 0.0f;
}

/** Multiplies the buffer by a level in dB; a missing parameter or exactly 0 dB leaves it untouched. */
void applyGainDb (juce::AudioBuffer<float>& buffer, const std::atomic<float>* decibels) noexcept
{
    if (decibels == nullptr)
        return;
    const auto db = decibels->load (relaxed);
    if (db == 0.0f)
        return;
    const auto gain = gainForDb (db);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, buffer.getNumSamples());
}

/** Replaces every NaN or infinite sample by 0: one bad sample from a host would otherwise latch the
    filters and envelopes of the whole path at NaN until the next preparation. */
void zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    // A float is NaN or infinite exactly when its exponent bits are all set; tested on the bits, the
    // loop has no branch and the compiler vectorises it.
    constexpr std::uint32_t exponentBits = 0x7F800000u;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + n, sizeof (bits));
            bits = (bits & exponentBits) == exponentBits ? 0u : bits;
            std::memcpy (samples + n, &bits, sizeof (bits));
        }
    }
}

/** Runs a module behind its crossfader; resetOnActivation clears it when it starts running again. */
template <typename Stage>
void runBehindFader (juce::AudioBuffer<float>& buffer, BypassCrossfader& fader, bool on, bool resetOnActivation,
                     Stage&& runStage)
{
    if (! fader.begin (buffer, on))
        return;
    runStage (fader.justActivated && resetOnActivation);
    fader.end (buffer);
}
} // namespace

void GainAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Flush-to-zero and denormals-are-zero for the whole block, restored on every way out: decaying
    // filter and envelope tails would otherwise fall into slow denormal arithmetic.
    const juce::ScopedNoDenormals noDenormals;

    // Channels beyond those prepared never reach a stage; before preparation nothing is touched.
    const auto numChannels = std::min (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    zeroNonFiniteSamples (block);

    // Every buffer is sized for the prepared block: a longer host block goes through in slices, so
    // the audio thread never allocates.
    readHostTimeline();
    auto inputPeak = 0.0f, outputPeak = 0.0f;
    auto sliceOffset = 0;
    qfn::dsp::forEachSlice (block, preparedBlockSize, [&] (juce::AudioBuffer<float>& slice)
    {
        const auto peaks = processSlice (slice, sliceOffset);
        inputPeak = std::max (inputPeak, peaks.first);
        outputPeak = std::max (outputPeak, peaks.second);
        sliceOffset += slice.getNumSamples();
    });

    inputLevel.store (inputPeak, relaxed);
    outputLevel.store (outputPeak, relaxed);
}

std::pair<float, float> GainAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, int sliceOffset)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (hostBypass.process (buffer, bypassParameter != nullptr && bypassParameter->get()))
    {
        const auto level = buffer.getMagnitude (0, numSamples);
        return { level, level };
    }

    applyGainDb (buffer, inGainValue);

    // TIGHT listens to the input after the input gain. Switched off, it keeps running until its enable
    // fade has fallen to 0, so the gain reduction ramps out instead of jumping back up.
    const auto tightActive = readParameter (tightValue, 0.0f) > 0.5f && isSwitchOn (tightOnValue, true);
    const auto tightRuns = tightActive || tightGate.isFadeAboveZero();
    juce::AudioBuffer<float> sidechain (tightSidechain.getArrayOfWritePointers(), numChannels, numSamples);
    if (tightRuns)
        for (int c = 0; c < numChannels; ++c)
            sidechain.copyFrom (c, 0, buffer, c, 0, numSamples);

    silenceGate.process (buffer);

    // The blend's dry signal: the gated input, not delayed to the processed signal's latency.
    juce::AudioBuffer<float> dry (dryBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        dry.copyFrom (c, 0, buffer, c, 0, numSamples);

    processEqPath (buffer, inputEqValues, inputFilters, inputBells, inputEqFader);
    scopeRing.push (buffer, numSamples, ScopeRing::afterInputEq);
    const auto inputPeak = buffer.getMagnitude (0, numSamples);

    runBehindFader (buffer, transientFader, isSwitchOn (tsOnValue, true), true, [&] (bool reset)
    {
        if (reset)
            transientShaper.reset();
        transientShaper.process (buffer);
    });

    const auto knub = readParameter (knubValue, qfn::macroMaximum);
    runBehindFader (buffer, dynamicsFader, knub > macroActiveAbove, true, [&] (bool reset)
    {
        if (reset)
            outerDynamics.reset();
        outerDynamics.process (buffer);
    });

    wideChain.applyWide (readParameter (wdWideValue, 0.0f));
    wideChain.process (buffer);

    const auto buzz = readParameter (buzzValue, 0.0f);
    buzzChain.applyFuzz (buzz, isSwitchOn (fuzzToneOnValue, false), readParameter (fuzzToneFreqValue, 4000.0f),
                         readParameter (fuzzToneWidthValue, 1.0f));
    buzzChain.process (buffer);

    const auto buzzEqOn = buzz > macroActiveAbove && buzzChain.getIsolateSelection() == 0;
    runBehindFader (buffer, buzzEqFader, buzzEqOn, false, [&] (bool)
    {
        applyBuzzEqMapping (buzz);
        buzzEq.process (buffer);
    });

    const auto dispOn = readParameter (dispValue, qfn::macroMaximum) > macroActiveAbove && isSwitchOn (dispOnValue, true);
    runBehindFader (buffer, disperserFader, dispOn, true, [&] (bool reset)
    {
        if (reset)
            disperserStage.reset();
        disperserStage.process (buffer, dispValue, dispFreqValue);
    });

    // In sync mode too the stage runs exactly while the knob is off its centre.
    const auto shift = readParameter (shiftValue, shiftKnobCentre);
    const auto shiftOn = ! isShiftOff (shift) && isSwitchOn (shiftOnValue, true);
    runBehindFader (buffer, shiftFader, shiftOn, true, [&] (bool reset)
    {
        if (reset)
            freqShift.reset();
        applyShiftMapping (shift, sliceOffset);
        freqShift.process (buffer);
    });

    applyDryWetMapping();

    knubChain.applyKnub (knub);
    knubChain.process (buffer);

    runBehindFader (buffer, outerEqFader, knub > macroActiveAbove, false, [&] (bool)
    {
        applyOuterEqMapping (knub);
        outerEq.process (buffer);
    });

    processEqPath (buffer, outputEqValues, outputFilters, outputBells, outputEqFader);
    scopeRing.push (buffer, numSamples, ScopeRing::afterOutputEq);

    if (mixValue != nullptr && mixValue->load (relaxed) < 100.0f)
        blendWithDry (buffer, dry);

    if (tightRuns)
        tightGate.process (buffer, sidechain, tightActive ? juce::jlimit (0.0f, 1.0f, readParameter (tightValue, 0.0f) * 0.01f) : 0.0f);
    else
        tightGate.reset();

    if (softClipValue == nullptr || softClipValue->load (relaxed) >= 0.5f)
        for (int c = 0; c < numChannels; ++c)
            qfn::dsp::forEachSampleOf (buffer.getWritePointer (c), numSamples,
                                       [] (auto x) noexcept { return qfn::dsp::fastTanh (x); });

    applyGainDb (buffer, outGainValue);

    return { inputPeak, buffer.getMagnitude (0, numSamples) };
}

//==============================================================================
// Macro mapping: the processor's own hidden writes. WIDE, FUZZ and KNUB map inside their chains.

namespace
{
constexpr float shiftDeadZoneLow = 63.4900017f; // the shifter leaves 63.5 .. 64.5 untouched
constexpr float shiftDeadZoneHigh = 64.5f;
constexpr float fallbackShiftCrossoverHz = 250.0f;

/** The outer EQ's band gains (dB) at full KNUB. The first four, the recipe's tone-shaping bands,
    scale with KNUB x 0.787401974 (100/127), the last four with KNUB itself. */
constexpr std::array<float, 8> outerEqFullKnubGainsDb { 4.09000015f, -2.8499999f, -2.1099999f, -0.330000013f,
                                                        8.0f, -3.0f, 3.0f, 4.0f };
constexpr float outerEqToneBandScale = 0.787401974f;
constexpr size_t outerEqToneBands = 4;

float macroFraction (float macro) noexcept
{
    return juce::jlimit (0.0f, 1.0f, macro / qfn::macroMaximum);
}
} // namespace

void GainAudioProcessor::bindMacroMapping()
{
    for (size_t i = 0; i < 4; ++i)
        buzzEqGainHandles[i] = ParameterHandle (chainParams, "buzz_eq.band" + juce::String ((int) i + 1) + "_gain");
    buzzEqGainHandles[4] = ParameterHandle (chainParams, "buzz_eq.outGain");

    for (size_t i = 0; i < outerEqGainHandles.size(); ++i)
        outerEqGainHandles[i] = ParameterHandle (chainParams, "outer_eq.band" + juce::String ((int) i + 1) + "_gain");

    // No module is bound to this set: the legacy DRY/WET macro only keeps its value in step inside the
    // hidden tree, which never reaches the host or a saved state.
    dryWetAmountHandle = ParameterHandle (chainParams, "r1_mbd0_amount");
}

void GainAudioProcessor::applyBuzzEqMapping (float buzz)
{
    // Flat bands and no output gain while FUZZ moves; the detector spares the writes while it rests.
    if (buzzEqDetector.hasMoved (buzz))
        for (const auto& handle : buzzEqGainHandles)
            handle.setPlain (0.0f);
}

void GainAudioProcessor::applyOuterEqMapping (float knub)
{
    if (! outerEqDetector.hasMoved (knub))
        return;

    const auto a = macroFraction (knub);
    for (size_t i = 0; i < outerEqGainHandles.size(); ++i)
        outerEqGainHandles[i].setPlain (outerEqFullKnubGainsDb[i] * (i < outerEqToneBands ? a * outerEqToneBandScale : a));
}

void GainAudioProcessor::applyDryWetMapping()
{
    const auto dryWet = readParameter (dryWetValue, 0.0f);
    if (dryWetDetector.hasMoved (dryWet))
        dryWetAmountHandle.setPlain (100.0f * juce::jlimit (0.0f, 1.0f, dryWet * 0.01f));
}

void GainAudioProcessor::readHostTimeline() noexcept
{
    hostTimeline = {};
    if (! isShiftSyncOn())
        return;

    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return;

    const auto position = hostPlayHead->getPosition();
    if (! position.hasValue())
        return;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
        hostTimeline.tempoBpm = *bpm;

    if (position->getIsPlaying())
        if (const auto quarterNotes = position->getPpqPosition(); quarterNotes.hasValue() && std::isfinite (*quarterNotes))
        {
            hostTimeline.quarterNotes = *quarterNotes;
            hostTimeline.positionKnown = true;
        }
}

void GainAudioProcessor::applyShiftMapping (float shift, int sliceOffset)
{
    freqShift.controlValue = shift >= shiftKnobCentre ? std::max (shift, shiftDeadZoneHigh) : std::min (shift, shiftDeadZoneLow);
    freqShift.crossoverHz = readParameter (shiftFreqValue, fallbackShiftCrossoverHz);
    freqShift.useShiftHzOverride = true;

    if (! isShiftSyncOn())
    {
        freqShift.shiftHzOverride = shiftKnobToHz (shift);
        freqShift.phaseResetRequested = false;
        return;
    }

    // One shift cycle per division, up or down by the side of the centre the knob is on.
    const auto beats = (double) syncDivisionAt (shiftKnobToDivisionIndex (shift)).beats;
    const auto direction = shift < shiftKnobCentre ? -1.0 : 1.0;
    const auto beatsPerSecond = hostTimeline.tempoBpm / 60.0;
    freqShift.shiftHzOverride = (float) (direction * beatsPerSecond / beats);

    // While the host plays, every block starts the oscillator at the phase its position implies, so
    // the cycle stays locked to the bar; a slice of a long block is that many samples further on.
    freqShift.phaseResetRequested = hostTimeline.positionKnown;
    if (hostTimeline.positionKnown)
    {
        const auto quarterNotes = hostTimeline.quarterNotes + sliceOffset * beatsPerSecond / preparedSampleRate;
        const auto cycles = quarterNotes / beats;
        freqShift.resetPhase = direction * juce::MathConstants<double>::twoPi * (cycles - std::floor (cycles));
    }
}

//==============================================================================
float GainAudioProcessor::energyMatchTarget (double dryEnergy, double wetEnergy, double crossEnergy, float wet) noexcept
{
    // Blend energy E = |(1 - w) d + w x|^2 against the reference F = (1 - w) |d|^2 + w |x|^2, the
    // energy an equal-power blend of uncorrelated parts would have; the gain sqrt (F / E) restores it.
    const auto w = (double) wet, v = 1.0 - w;
    const auto blendEnergy = v * v * dryEnergy + w * w * wetEnergy + 2.0 * w * v * crossEnergy;
    const auto referenceEnergy = v * dryEnergy + w * wetEnergy;
    constexpr double silentEnergy = 1.0e-12;
    if (! (blendEnergy > silentEnergy && referenceEnergy > silentEnergy))
        return 1.0f;
    return juce::jlimit (1.0f, 2.0f, (float) std::sqrt (referenceEnergy / blendEnergy));
}

void GainAudioProcessor::blendWithDry (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& dry)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (dry.getNumChannels(), buffer.getNumChannels());

    dryPath.process (dry);
    scopeRing.push (dry, numSamples, ScopeRing::dryAfterEq);

    const auto wet = juce::jlimit (0.0f, 1.0f, mixValue->load (relaxed) * 0.01f);
    const auto dryDb = autoDryGainDb (readParameter (knubValue, 0.0f), readParameter (buzzValue, 0.0f),
                                      readParameter (wdWideValue, 0.0f), readParameter (dispValue, 0.0f))
                     + readParameter (dryGainValue, 0.0f);

    // One one-pole step per block with a 30 ms time constant, whatever the block length.
    const auto rate = (float) getSampleRate();
    const auto smoothing = juce::jlimit (0.0f, 1.0f, 1.0f - std::exp (-1.0f / (rate * 0.03f / (float) std::max (numSamples, 1))));
    smoothedDryGain += (gainForDb (dryDb) - smoothedDryGain) * smoothing;

    // Energy match: the blend of two uncorrelated signals loses energy, which the match gain restores.
    double dryEnergy = 0.0, wetEnergy = 0.0, crossEnergy = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* d = dry.getReadPointer (c);
        const auto* x = buffer.getReadPointer (c);
        for (int n = 0; n < numSamples; ++n)
        {
            const auto scaledDry = (double) (smoothedDryGain * d[n]);
            dryEnergy += scaledDry * scaledDry;
            wetEnergy += (double) x[n] * (double) x[n];
            crossEnergy += (double) x[n] * scaledDry;
        }
    }
    smoothedMatchGain += (energyMatchTarget (dryEnergy, wetEnergy, crossEnergy, wet) - smoothedMatchGain) * smoothing;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        juce::FloatVectorOperations::multiply (x, smoothedMatchGain * wet, numSamples);
        juce::FloatVectorOperations::addWithMultiply (x, dry.getReadPointer (c),
                                                      smoothedMatchGain * (1.0f - wet) * smoothedDryGain, numSamples);
    }
}

double GainAudioProcessor::getTailLengthSeconds() const { return tailSeconds; }

bool GainAudioProcessor::acceptsMidi() const { return false; }

bool GainAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* GainAudioProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* GainAudioProcessor::createEditor() { return new GainAudioProcessorEditor (*this); }

bool GainAudioProcessor::hasEditor() const { return true; }

int GainAudioProcessor::getNumPrograms() { return 1; }

int GainAudioProcessor::getCurrentProgram() { return 0; }

void GainAudioProcessor::setCurrentProgram (int) {}

// Hosts list the one program by name in their program menus, and plug-in validators require a name.
const juce::String GainAudioProcessor::getProgramName (int index) { return index == 0 ? getName() : juce::String(); }

void GainAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void GainAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    savedState.write (destData);
}

void GainAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    shiftStash.beginLoad(); // the restored "shift_sync" must not switch the stash
    const juce::ScopeGuard endLoading { [this] { shiftStash.endLoad(); } };

    savedState.restore (data, sizeInBytes);

    // Whatever the block held: align the stash's mode, drop a flip posted before the restore, and
    // rebuild the hidden tree, which the block never carries.
    shiftStash.adoptCurrentMode();
    resetChainParameters();
}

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

void GainAudioProcessor::handleBeforePresetLoad()
{
    shiftStash.beginLoad();
}

void GainAudioProcessor::handleAfterPresetLoad()
{
    shiftStash.adoptCurrentMode(); // a flip posted before the load must not act on the preset's knob
    resetChainParameters();
    shiftStash.endLoad();
}

void GainAudioProcessor::resetChainParameters()
{
    loadKnubChainRecipe (chainParams);
    loadBuzzChainRecipe (chainParams);
    loadWideChainRecipe (chainParams);
    loadOuterDynamicsRecipe (chainParams);
    loadOuterEqRecipe (chainParams);
    loadBuzzEqRecipe (chainParams);
    rearmChangeDetectors();
}

void GainAudioProcessor::rearmChangeDetectors() noexcept
{
    // The next block then writes every macro-driven value over the recipes' values.
    buzzEqDetector.rearm();
    outerEqDetector.rearm();
    dryWetDetector.rearm();
    knubChain.knubDetector.rearm();
    buzzChain.erosAmountDetector.rearm();
}

// The framework's wrappers create the processor through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainAudioProcessor();
}
