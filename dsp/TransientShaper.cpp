#include "dsp/TransientShaper.h"

#include "dsp/EnvelopeFollower.h"
#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr double ringSeconds = 0.5;              // longest mean-square window the ring can hold
constexpr float minimumAmountPercent = -100.0f, maximumAmountPercent = 100.0f;
constexpr float minimumSpeedPercent = 20.0f, maximumSpeedPercent = 500.0f;
} // namespace

void bindTransientShaper (TransientShaper& shaper, juce::AudioProcessorValueTreeState& state,
                          const juce::String& amountId, const juce::String& speedId)
{
    shaper.amountPercent = state.getRawParameterValue (amountId);
    shaper.speedPercent = state.getRawParameterValue (speedId);
    shaper.bound = true;
}

float TransientShaper::coefficientFor (float milliseconds) const noexcept
{
    return EnvelopeFollower::coefficientFor (milliseconds, sampleRate);
}

float TransientShaper::currentAmountPercent() const noexcept
{
    if (! bound)
        return amountFallback;

    return juce::jlimit (minimumAmountPercent, maximumAmountPercent, readParameter (amountPercent, 0.0f));
}

float TransientShaper::currentSpeedPercent() const noexcept
{
    if (! bound)
        return speedFallback;

    return juce::jlimit (minimumSpeedPercent, maximumSpeedPercent, readParameter (speedPercent, minimumSpeedPercent));
}

void TransientShaper::updateCoefficients() noexcept
{
    lastSpeed = currentSpeedPercent();
    releaseCoefficient = coefficientFor (fastReleaseMs);
    attackCoefficient = coefficientFor (fastAttackMs);
    amountReleaseCoefficient = coefficientFor (releaseBaseMs / std::max (lastSpeed, 1.0f));

    // At least one entry and never more than the ring holds; with no ring yet (before prepare) the
    // window is empty, and process() does nothing until it exists.
    const auto ringLength = (double) window.size();
    const auto wanted = std::round ((double) rmsWindowMs * 0.001 * sampleRate);
    const auto previousLength = windowLength;
    windowLength = ringLength < 1.0 ? 0 : (int) std::min (ringLength, wanted >= 1.0 ? wanted : 1.0);

    // A new length mid-stream: the running sum no longer matches the entries the window now spans
    // (a shorter one would never subtract the entries it left behind). Start the new window full
    // of the old mean, so the slow level carries on and the entries are replaced as they come.
    if (windowLength != previousLength && windowLength > 0 && previousLength > 0)
    {
        const auto meanPower = (float) (windowSum / (double) previousLength);
        std::fill_n (window.begin(), windowLength, meanPower);
        windowSum = (double) windowLength * (double) meanPower;
        windowIndex = 0;
    }
}

void TransientShaper::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : fallbackSampleRate;
    window.assign ((size_t) std::lround (ringSeconds * sampleRate), 0.0f);
    updateCoefficients();
    reset();
}

void TransientShaper::reset() noexcept
{
    // The window starts full of the floor level, so the first attack after a reset counts as a
    // complete transient.
    const auto floorPower = (float) std::pow (10.0, (double) levelFloorDb * 0.1);
    std::fill (window.begin(), window.end(), floorPower);
    windowSum = (double) std::max (windowLength, 1) * (double) floorPower;
    windowIndex = 0;
    fastEnvelope = 0.0f;
    smoothedAmount = 0.0f;
    primed = false;
}

void TransientShaper::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (windowLength < 1) // not prepared: there is no window to measure with
        return;

    const auto amount = juce::jlimit (-1.0f, 1.0f, currentAmountPercent() * 0.01f);
    if (amount == 0.0f || bypassed)
    {
        primed = false; // the next active block starts its detection afresh
        return;
    }

    const auto speed = currentSpeedPercent();
    if (speed != lastSpeed)
    {
        lastSpeed = speed;
        amountReleaseCoefficient = coefficientFor (releaseBaseMs / std::max (speed, 1.0f));
    }

    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    if (numSamples == 0)
        return;

    const auto depthDb = (amount > 0.0f && boostDepthDb > 0.0f) ? boostDepthDb : cutDepthDb;
    const auto octavesPerAmount = amount * depthDb * octavesPerDecibel; // the gain is 2^(this x amount)
    const auto floorAmplitude = std::pow (10.0f, levelFloorDb * 0.05f);
    const auto floorPower = (double) (floorAmplitude * floorAmplitude);
    const auto inverseWindowLength = 1.0 / (double) windowLength;
    const auto detectSpanDb = std::max (detectHighDb - detectLowDb, 0.001f);
    const auto gateSpanDb = gateHighDb - gateLowDb;

    if (! primed)
    {
        primed = true;
        fastEnvelope = std::max (right != nullptr ? std::abs (right[0]) : 0.0f, std::abs (left[0]));
        smoothedAmount = 0.0f;
    }

    // Per chunk, four passes: the recurrences (fast follower, moving mean square) sample by sample;
    // the levels, transient amount, curve and gate, which depend on one sample's levels only, four
    // samples at a time; the amount's release, a recurrence again; then the gains in lanes. Each value
    // goes through the same operations in the same order as in a single per-sample loop.
    alignas (16) float fastLevels[detectionChunk], meanPowers[detectionChunk], amounts[detectionChunk];
    const auto one = broadcast (1.0f), zero = broadcast (0.0f);
    const auto limitToUnit = [&] (Float4 x) { return select (x < zero, zero, select (one < x, one, x)); }; // juce::jlimit (0, 1, x)

    for (int start = 0; start < numSamples; start += detectionChunk)
    {
        const auto length = std::min (detectionChunk, numSamples - start);
        const auto lanesLength = (length + 3) & ~3;
        auto* chunkLeft = left + start;
        auto* chunkRight = right != nullptr ? right + start : nullptr;

        for (int n = 0; n < length; ++n)
        {
            const auto l = chunkLeft[n];
            const auto r = chunkRight != nullptr ? chunkRight[n] : l;
            const auto peakLevel = std::max (std::abs (l), std::abs (r)); // stereo-linked detection

            const auto coefficient = peakLevel > fastEnvelope ? attackCoefficient : releaseCoefficient;
            fastEnvelope = (fastEnvelope - peakLevel) * coefficient + peakLevel;
            fastLevels[n] = std::max (peakFloorRatio * peakLevel, fastEnvelope);

            // Moving mean-square: one add and one subtract per sample on a running sum.
            const auto power = peakLevel * peakLevel;
            windowSum += (double) power - (double) window[(size_t) windowIndex];
            window[(size_t) windowIndex] = power;
            if (++windowIndex >= windowLength)
                windowIndex = 0;
            meanPowers[n] = (float) std::max (floorPower, windowSum * inverseWindowLength);
        }
        for (int n = length; n < lanesLength; ++n)
            fastLevels[n] = meanPowers[n] = 1.0f; // unused lanes, kept finite

        for (int n = 0; n < lanesLength; n += 4)
        {
            const auto fastDb = decibelsPerOctave * fastLog2 (maxLanes (broadcast (floorAmplitude), loadLanes (fastLevels + n)));
            const auto slowDb = 0.5f * decibelsPerOctave * fastLog2 (loadLanes (meanPowers + n)); // 10 log10 of a power

            auto transient = limitToUnit ((fastDb - slowDb - detectLowDb) / detectSpanDb);
            if (curvePower != 1.0f) // 1 - (1 - t)^p as 2^(p log2 (1 - t)); at t = 1 the exponent clamps and t stays 1
                transient = one - fastExp2 (curvePower * fastLog2 (one - transient));

            transient = maxLanes (transient, broadcast (minimumAmount));

            if (gateSpanDb > 0.0f)
            {
                const auto gate = limitToUnit ((fastDb - gateLowDb) / gateSpanDb);
                transient = minimumAmount + (transient - minimumAmount) * gate;
            }
            storeLanes (amounts + n, transient);
        }

        // Instant rise, exponential decay at the speed's time constant.
        for (int n = 0; n < length; ++n)
        {
            const auto transient = amounts[n];
            if (transient > smoothedAmount)
                smoothedAmount = transient;
            else
                smoothedAmount = (smoothedAmount - transient) * amountReleaseCoefficient + transient;
            amounts[n] = smoothedAmount;
        }

        for (int n = 0; n < lanesLength; n += 4)
            storeLanes (amounts + n, fastExp2 (octavesPerAmount * loadLanes (amounts + n))); // the gains

        for (int n = 0; n < length; ++n)
            chunkLeft[n] *= amounts[n];
        if (chunkRight != nullptr)
            for (int n = 0; n < length; ++n)
                chunkRight[n] *= amounts[n];
    }
}
} // namespace qfn::dsp
