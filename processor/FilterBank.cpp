// An equaliser path's high-pass and low-pass edges: designing their sections per slope and running them in place.

#include "processor/FilterBank.h"

#include "processor/ButterworthSections.h"

#include <cmath>

namespace qfn
{
namespace
{
// The tests are strict: a high-pass at exactly 20 Hz or a low-pass at exactly 20000 Hz counts as
// off.
constexpr float edgeFrequencyFloorHz = 20.0f;
constexpr float edgeFrequencyCeilingHz = 20000.0f;
// A shelf whose gain magnitude is below this counts as flat and turns its edge off.
constexpr float flatShelfDb = 0.0001f;

using qfn::butterworthQ;
constexpr auto& fourthOrderQ = qfn::butterworthFourthOrderQ;
constexpr auto& eighthOrderQ = qfn::butterworthEighthOrderQ;

// The shelf slope falls to the default and uses one section, like slope12.
int sectionsForSlope (int slope) noexcept
{
    switch (slope)
    {
        case FilterBank::slope24: return 2;
        case FilterBank::slope48: return 4;
        default:                  return 1;
    }
}

// The shelf gain matters only for the shelf slope; a 12 dB/oct edge at 0 dB shelf gain is still
// active.
bool isEdgeActive (bool frequencyInRange, int slope, float shelfDb) noexcept
{
    return frequencyInRange && ! (slope == FilterBank::slopeShelf && std::abs (shelfDb) < flatShelfDb);
}

// A slope change clears the sections that join or leave the cascade; stage 0 is cleared only when
// its response changes between a pass filter and a shelf.
void clearOnSlopeChange (StateVariableFilter (&sections)[FilterBank::numStages][FilterBank::numChannels],
                         int& previousSlope, int slope) noexcept
{
    if (slope == previousSlope)
        return;

    // From 24 to 48 dB/oct neither slope is a shelf, so stages 1 to 3 are cleared and stage 0
    // keeps running as a pass section; from 12 dB/oct to shelf, stage 0 changes response and all
    // four stages are cleared.
    const auto firstCleared = ((slope == FilterBank::slopeShelf) != (previousSlope == FilterBank::slopeShelf)) ? 0 : 1;
    for (int stage = firstCleared; stage < FilterBank::numStages; ++stage)
        for (auto& filter : sections[stage])
            filter.clearState();

    previousSlope = slope;
}

// Designs one channel's sections of an edge: passMode for the cascade, shelfMode for slope 2.
void designEdge (StateVariableFilter (&sections)[FilterBank::numStages][FilterBank::numChannels], int channel,
                 int passMode, int shelfMode, float frequencyHz, int slope, float resonance, float shelfDb) noexcept
{
    auto& first = sections[0][channel];

    if (slope == FilterBank::slopeShelf)
    {
        if (first.getMode() != shelfMode)
            first.setMode (shelfMode);
        first.setGainDb (shelfDb);
        // The shelf always uses the Butterworth Q; the resonance parameter is ignored for slope 2.
        first.setFrequencyAndQ (frequencyHz, butterworthQ);
        return;
    }

    if (first.getMode() != passMode)
        first.setMode (passMode);

    // For resonance 1.4142, r is 2, so the resonant section's Butterworth Q doubles; at the
    // fallback resonance r is 1.
    const auto r = resonance / butterworthQ; // scales only the highest-Q section

    switch (slope)
    {
        case FilterBank::slope24:
            sections[0][channel].setFrequencyAndQ (frequencyHz, fourthOrderQ[0]);
            sections[1][channel].setFrequencyAndQ (frequencyHz, fourthOrderQ[1] * r);
            break;
        case FilterBank::slope48:
            // Stages 0 to 2 keep their eighth-order Butterworth Qs; only stage 3 takes the
            // resonance scale.
            for (int stage = 0; stage < 3; ++stage)
                sections[stage][channel].setFrequencyAndQ (frequencyHz, eighthOrderQ[(size_t) stage]);
            sections[3][channel].setFrequencyAndQ (frequencyHz, eighthOrderQ[3] * r);
            break;
        default:
            // At 12 dB/oct the single section takes the resonance directly as its Q.
            first.setFrequencyAndQ (frequencyHz, resonance);
            break;
    }
}

// Queues an edge's sections on the cascade, both channels per stage; a section whose ramp runs
// goes on its own after the stages queued before it.
void runEdge (StateVariableFilter (&sections)[FilterBank::numStages][FilterBank::numChannels], int channels, int slope,
              qfn::dsp::StereoSectionCascade& cascade, float* first, float* second, int numSamples) noexcept
{
    using qfn::dsp::StereoSectionCascade;

    for (int stage = 0; stage < sectionsForSlope (slope); ++stage)
    {
        auto& a = sections[stage][0];
        // For a mono buffer the second channel's section is left out and never processed.
        auto* b = channels > 1 ? &sections[stage][1] : nullptr;

        // A stage joins the cascade only when both of its sections can run there and the cascade
        // has room.
        if (StereoSectionCascade::canRun (a) && (b == nullptr || StereoSectionCascade::canRun (*b)) && ! cascade.isFull())
        {
            cascade.add (a, b);
            continue;
        }

        // Flushing the queued stages first keeps the sections in cascade order; this stage then
        // runs on its own, channel by channel.
        cascade.process (first, second, numSamples);
        a.processBlock (first, numSamples);
        if (b != nullptr)
            b->processBlock (second, numSamples);
    }
}
} // namespace

// For example 2.4 rounds to 2 (shelf), 3.6 rounds to 4 and gives slope12, and -0.5 rounds to -1
// and gives slope12.
int FilterBank::slopeIndex (float parameterValue) noexcept
{
    if (! std::isfinite (parameterValue))
        return slope12;
    const auto rounded = std::round (parameterValue);
    return (rounded == 1.0f || rounded == 2.0f || rounded == 3.0f) ? (int) rounded : slope12;
}

void FilterBank::prepare (double sampleRate) noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            highPass[stage][channel].prepare (sampleRate);
            // Stage 0 starts in pass mode; designEdge switches it to a shelf when the shelf slope
            // is chosen.
            highPass[stage][channel].setMode (StateVariableFilter::highPass);
            lowPass[stage][channel].prepare (sampleRate);
            lowPass[stage][channel].setMode (StateVariableFilter::lowPass);
        }
    }
    reset();
}

void FilterBank::reset() noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            highPass[stage][channel].clearState();
            lowPass[stage][channel].clearState();
        }
    }
    // 0 is slope12, so after a reset the first block at another slope clears the unused stages
    // once more.
    previousHighPassSlope = 0;
    previousLowPassSlope = 0;
}

void FilterBank::process (juce::AudioBuffer<float>& buffer, float highPassHz, float lowPassHz, int highPassSlope,
                          int lowPassSlope, float highPassResonance, float highPassShelfDb, float lowPassResonance,
                          float lowPassShelfDb) noexcept
{
    // Out-of-range indices are treated as 12 dB/oct here too, so callers need not go through
    // slopeIndex.
    highPassSlope = (highPassSlope >= slope12 && highPassSlope <= slope48) ? highPassSlope : slope12;
    lowPassSlope = (lowPassSlope >= slope12 && lowPassSlope <= slope48) ? lowPassSlope : slope12;

    const auto highPassActive = isEdgeActive (highPassHz > edgeFrequencyFloorHz, highPassSlope, highPassShelfDb);
    const auto lowPassActive = isEdgeActive (lowPassHz < edgeFrequencyCeilingHz, lowPassSlope, lowPassShelfDb);

    // This return comes before the slope tracking, so a slope change made while both edges are off
    // is handled when an edge next turns on.
    if (! highPassActive && ! lowPassActive)
        return;

    // Both edges track their slopes even when only one of them is active.
    clearOnSlopeChange (highPass, previousHighPassSlope, highPassSlope);
    clearOnSlopeChange (lowPass, previousLowPassSlope, lowPassSlope);

    const auto channels = std::min (buffer.getNumChannels(), numChannels);
    const auto numSamples = buffer.getNumSamples();

    // With no channels, the slope tracking above has still been updated, but nothing is designed
    // or run.
    if (channels <= 0)
        return;

    // Coefficients are designed again on every call, once per channel, from that block's values.
    for (int channel = 0; channel < channels; ++channel)
    {
        if (highPassActive)
            designEdge (highPass, channel, StateVariableFilter::highPass, StateVariableFilter::lowShelf, highPassHz,
                        highPassSlope, highPassResonance, highPassShelfDb);
        if (lowPassActive)
            designEdge (lowPass, channel, StateVariableFilter::lowPass, StateVariableFilter::highShelf, lowPassHz,
                        lowPassSlope, lowPassResonance, lowPassShelfDb);
    }

    // The channels are independent, so both run stage by stage together: the same values as one
    // channel after the other.
    auto* first = buffer.getWritePointer (0);
    auto* second = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    if (highPassActive)
        runEdge (highPass, channels, highPassSlope, cascade, first, second, numSamples);
    if (lowPassActive)
        runEdge (lowPass, channels, lowPassSlope, cascade, first, second, numSamples);
    // This final flush runs the stages still queued; without it the last queued stages would leave
    // the buffer unfiltered.
    cascade.process (first, second, numSamples);
}
} // namespace qfn
