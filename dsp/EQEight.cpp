/*
 * An eight-band equaliser: it declares its parameters, binds their raw values, and each block
 * designs then filters every enabled band. Sections and cached designs are indexed by group (0 for
 * left or mid, 1 for right or side), then band, then section. process() reads the output gain and
 * the mode and may turn left/right into mid/side. runBands() then designs each enabled band for
 * both groups, reusing the cached design when nothing changed, and sends the sections through a
 * stereo cascade or one by one in chain order. A ramped output gain is applied last.
 */
#include "dsp/EQEight.h"

#include "dsp/ModuleSupport.h"
#include "processor/ButterworthSections.h"

#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double outGainRampSeconds = 0.02;
constexpr float minimumFrequencyHz = 10.0f;
// Caps the design frequency below Nyquist: at 44100 Hz the cap is 21609 Hz, so 20 kHz passes; at
// 32000 Hz it is 15680 Hz.
constexpr double maxFrequencyRatio = 0.49;
constexpr float adaptiveQDbScale = 15.0f; // Q x sqrt (1 + |dB| / 15): sqrt 2 wider at +-15 dB

// Keeps every section slot up to maxSectionsPerBand indexable in the Butterworth Q table used by
// the 48 dB cuts.
static_assert (qfn::butterworthEighthOrderQ.size() == (size_t) EQEight::maxSectionsPerBand);

struct BandDefaults
{
    int type;
    float frequencyHz, q;
};

// Listed in band order; type is the default choice index, so the enum values must follow
// typeLabels' order, which runBands() compares against.
constexpr BandDefaults bandDefaults[EQEight::numBands] = {
    { EQEight::lowCut12, 80.0f, 0.7071f },   { EQEight::lowShelf, 160.0f, 0.7071f },
    { EQEight::peak, 300.0f, 1.0f },         { EQEight::peak, 600.0f, 1.0f },
    { EQEight::peak, 1500.0f, 1.0f },        { EQEight::peak, 3500.0f, 1.0f },
    { EQEight::highShelf, 8000.0f, 0.7071f }, { EQEight::highCut12, 16000.0f, 0.7071f },
};

juce::String bandId (int bandIndex, const char* localId)
{
    // Band IDs are one-based: band index 2 with "freq" gives "band3_freq".
    return "band" + juce::String (bandIndex + 1) + "_" + localId;
}

/** True when the section, standing still, gives its input back exactly: a shelf or bell at 0 dB,
    whose output mix is 1 x input + 0 x band + 0 x low. */
bool passesInputExactly (const StateVariableFilter& section) noexcept
{
    // A section still gliding toward neutral targets is changing the signal, so it never counts as
    // a pass-through.
    if (section.isSmoothing())
        return false;

    const auto& c = section.getCoefficients();
    switch (section.getMode())
    {
        case StateVariableFilter::bell:      return c.bellMix == 0.0f;
        case StateVariableFilter::lowShelf:  return c.lowShelfM0 == 1.0f && c.lowShelfM1 == 0.0f && c.lowShelfM2 == 0.0f;
        case StateVariableFilter::highShelf: return c.highShelfM0 == 1.0f && c.highShelfM1 == 0.0f && c.highShelfM2 == 0.0f;
        default:                             return false;
    }
}
} // namespace

void addEQEightParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    // A mode index of 1 selects the mid/side path in process().
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { prefix + "mode", 1 }, "Mode",
                                                              juce::StringArray { "Stereo", "M/S" }, 0),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + "outGain", 1 }, "Output Gain",
                                                             juce::NormalisableRange<float> { -24.0f, 24.0f, 0.01f }, 0.0f),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { prefix + "adaptiveQ", 1 }, "Adaptive Q", true));

    const juce::StringArray typeLabels { "LC 12", "LC 48", "Low Shelf", "Peak", "Notch", "High Shelf", "HC 12", "HC 48" };

    for (int band = 0; band < EQEight::numBands; ++band)
    {
        const auto& d = bandDefaults[band];
        const auto name = "Band " + juce::String (band + 1);
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { prefix + bandId (band, "on"), 1 }, name + " On", false),
                    std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { prefix + bandId (band, "type"), 1 }, name + " Type",
                                                                  typeLabels, d.type),
                    std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + bandId (band, "freq"), 1 }, name + " Freq",
                                                                 juce::NormalisableRange<float> { 20.0f, 20000.0f, 0.01f, 0.3f }, d.frequencyHz),
                    std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + bandId (band, "gain"), 1 }, name + " Gain",
                                                                 juce::NormalisableRange<float> { -15.0f, 15.0f, 0.01f }, 0.0f),
                    std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + bandId (band, "q"), 1 }, name + " Q",
                                                                 juce::NormalisableRange<float> { 0.1f, 18.0f, 0.001f, 0.4f }, d.q));
    }
}

void bindEQEight (EQEight& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // getRawParameterValue() gives null for an ID the tree lacks.
    auto pointer = [&] (const juce::String& localId) { return state.getRawParameterValue (prefix + localId); };

    for (int band = 0; band < EQEight::numBands; ++band)
    {
        auto& p = module.bandParameters[(size_t) band];
        p.on = pointer (bandId (band, "on"));
        p.type = pointer (bandId (band, "type"));
        p.freq = pointer (bandId (band, "freq"));
        p.gain = pointer (bandId (band, "gain"));
        p.q = pointer (bandId (band, "q"));
    }

    module.modeParameter = pointer ("mode");
    module.outGainParameter = pointer ("outGain");
    module.adaptiveQParameter = pointer ("adaptiveQ");
}

//==============================================================================
EQEight::EQEight()
{
    // Unity until the first target arrives, so a block run before any gain setting is unchanged.
    outGainRamp.setCurrentAndTargetValue (1.0f);
}

void EQEight::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A non-positive rate from the host would break every frequency limit, so 44100 Hz stands in.
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : fallbackSampleRate;

    for (auto& group : sections)
        for (auto& band : group)
            for (auto& section : band)
                section.prepare (sampleRate);

    outGainRamp.reset (sampleRate, outGainRampSeconds);
    // Forgets the cached designs so that the next block designs every band again at the new rate.
    for (auto& group : designed)
        group.fill (Design {});
    reset();
}

void EQEight::reset()
{
    for (auto& group : sections)
        for (auto& band : group)
            for (auto& section : band)
                section.clearState();
}

int EQEight::designBand (int group, int band, int type, float frequencyHz, float gainDb, float q) noexcept
{
    designed[(size_t) group][(size_t) band] = Design {}; // the next block designs from its parameters again
    return applyDesign (group, band, type, frequencyHz, gainDb, q);
}

int EQEight::applyDesign (int group, int band, int type, float frequencyHz, float gainDb, float q) noexcept
{
    // Clamps to 10 Hz and 0.49 x the rate: 5 Hz becomes 10 Hz; 30000 Hz at 48000 Hz becomes 23520
    // Hz.
    const auto f = frequencyHz < minimumFrequencyHz ? minimumFrequencyHz
                                                    : std::min (frequencyHz, (float) (maxFrequencyRatio * sampleRate));
    auto& s = sections[(size_t) group][(size_t) band];

    // One section (12 dB) takes the user's Q; four sections (48 dB) take the Butterworth Qs and
    // ignore it. The count returned is how many sections runBands() runs.
    const auto cut = [&] (int mode, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            s[(size_t) i].setMode (mode);
            s[(size_t) i].setFrequencyAndQ (f, count == 1 ? q : qfn::butterworthEighthOrderQ[(size_t) i]);
        }
        return count;
    };
    const auto shaped = [&] (int mode)
    {
        s[0].setGainDb (gainDb);
        s[0].setMode (mode);
        s[0].setFrequencyAndQ (f, q);
        return 1;
    };

    switch (type)
    {
        case lowCut12:  return cut (StateVariableFilter::highPass, 1);
        case lowCut48:  return cut (StateVariableFilter::highPass, 4);
        case lowShelf:  return shaped (StateVariableFilter::lowShelf);
        case peak:      return shaped (StateVariableFilter::bell);
        case notch:
            s[0].setMode (StateVariableFilter::notch); // the notch has no gain; the last one stays
            s[0].setFrequencyAndQ (f, q);
            return 1;
        case highShelf: return shaped (StateVariableFilter::highShelf);
        case highCut12: return cut (StateVariableFilter::lowPass, 1);
        case highCut48: return cut (StateVariableFilter::lowPass, 4);
        // An unknown type gives 0 sections, so the band runs nothing.
        default:        return 0;
    }
}

int EQEight::designBandOnce (int group, int band, int type, float frequencyHz, float gainDb, float q) noexcept
{
    // Designing again from the same settings recomputes the same targets, which leaves every ramp
    // and coefficient as it is: only a change needs the tangent and the rest of the design.
    auto& last = designed[(size_t) group][(size_t) band];
    // Exact float equality: any change at all, however small, redesigns the band.
    if (last.type == type && last.frequencyHz == frequencyHz && last.gainDb == gainDb && last.q == q)
        return last.sections;

    last = { type, frequencyHz, gainDb, q, applyDesign (group, band, type, frequencyHz, gainDb, q) };
    return last.sections;
}

void EQEight::processStereoStage (StateVariableFilter& first, float* firstSamples,
                                  StateVariableFilter& second, float* secondSamples, int numSamples) noexcept
{
    StateVariableFilter::processModeBlockPair (first, firstSamples, second, secondSamples, numSamples);
}

void EQEight::runBands (float* group0, float* group1, int numSamples) noexcept
{
    // Read once per block, so all bands of a block agree on it.
    const auto adaptiveQ = isOn (readParameter (adaptiveQParameter, 0.0f));
    std::array<int, numBands> sectionCounts {};

    // Every design of the block comes before any filtering.
    for (int band = 0; band < numBands; ++band)
    {
        const auto& p = bandParameters[(size_t) band];
        // A band that is off keeps a section count of 0 and runs no section.
        if (! isOn (readParameter (p.on, 0.0f)))
            continue;

        const auto type = toIndex (readParameter (p.type, (float) peak));
        const auto f = readParameter (p.freq, 1000.0f);
        const auto g = readParameter (p.gain, 0.0f);
        auto q = readParameter (p.q, 0.7071f);
        if (adaptiveQ && (type == lowShelf || type == peak || type == highShelf))
            q *= std::sqrt (1.0f + std::abs (g) / adaptiveQDbScale);

        sectionCounts[(size_t) band] = designBandOnce (0, band, type, f, g, q);
        // Both groups get identical inputs, so group 0's section count also holds for group 1.
        if (group1 != nullptr)
            designBandOnce (1, band, type, f, g, q);
    }

    // Stages that can run together go through the cascade, every sample through all of them; a
    // stage with a ramp running (or in the peak response) runs on its own, in its place in the chain.
    for (int band = 0; band < numBands; ++band)
    {
        // A shelf or bell at 0 dB adds exactly nothing: it is skipped, its memory cleared so that it
        // starts from rest when its gain moves.
        auto& leftOrMid = sections[0][(size_t) band][0];
        auto& rightOrSide = sections[1][(size_t) band][0];
        // Skipped only when the band is a single section and every group in use is neutral and
        // settled.
        if (sectionCounts[(size_t) band] == 1 && passesInputExactly (leftOrMid)
            && (group1 == nullptr || passesInputExactly (rightOrSide)))
        {
            leftOrMid.clearState();
            rightOrSide.clearState();
            continue;
        }

        for (int i = 0; i < sectionCounts[(size_t) band]; ++i)
        {
            auto& first = sections[0][(size_t) band][(size_t) i];
            auto* second = group1 != nullptr ? &sections[1][(size_t) band][(size_t) i] : nullptr;

            // Stages are batched; a full cascade is flushed first so its stages still run before
            // this one.
            if (StereoSectionCascade::canRun (first) && (second == nullptr || StereoSectionCascade::canRun (*second)))
            {
                if (cascade.isFull())
                    cascade.process (group0, group1, numSamples);
                cascade.add (first, second);
                continue;
            }

            // Flushing here keeps the chain order, since this stage must see the output of
            // everything before it.
            cascade.process (group0, group1, numSamples); // the stages before this one
            if (second == nullptr)
            {
                first.processBlock (group0, numSamples); // per sample while a ramp runs
            }
            else if (first.getMode() == second->getMode() && ! first.isSmoothing() && ! second->isSmoothing())
            {
                processStereoStage (first, group0, *second, group1, numSamples);
            }
            else
            {
                first.processBlock (group0, numSamples);
                second->processBlock (group1, numSamples);
            }
        }
    }

    // Runs whatever stages are still batched after the last band.
    cascade.process (group0, group1, numSamples);
}

void EQEight::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    // An empty buffer is left as it is, and the output ramp does not advance.
    if (numChannels == 0 || numSamples == 0)
        return;

    // The target is set once per block and reached over 20 ms.
    outGainRamp.setTargetValue (decibelsToGain (readParameter (outGainParameter, 0.0f)));
    const auto midSide = toIndex (readParameter (modeParameter, 0.0f)) == 1;
    buffer.setNotClear();

    auto* left = buffer.getWritePointer (0);
    // Only the first two channels are processed; any others pass unchanged.
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Encodes mid as (l + r) / 2 and side as (l - r) / 2, and decodes exactly: l = 1, r = 0.5
    // gives mid 0.75 and side 0.25, then 1 and 0.5 again.
    if (right != nullptr && midSide)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto l = left[n], r = right[n];
            left[n] = (l + r) * 0.5f;
            right[n] = (l - r) * 0.5f;
        }

        runBands (left, right, numSamples);

        for (int n = 0; n < numSamples; ++n)
        {
            const auto mid = left[n], side = right[n];
            left[n] = mid + side;
            right[n] = mid - side;
        }
    }
    else
    {
        runBands (left, right, numSamples);
    }

    for (int n = 0; n < numSamples; ++n)
    {
        // One ramp value per sample, shared by both channels, so the stereo balance holds while
        // the gain glides.
        const auto a = outGainRamp.getNextValue();
        left[n] *= a;
        if (right != nullptr)
            right[n] *= a;
    }
}
} // namespace qfn::dsp
