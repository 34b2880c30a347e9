#include "dsp/Disperser.h"

#include "dsp/EnvelopeFollower.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr float minimumStageHz = 10.0f;
constexpr double nyquistFraction = 0.49; // stage frequencies stay below 0.49 x the rate
constexpr float minimumStageQ = 0.2f;
constexpr int envelopeChunk = 32;       // samples per envelope step and stage design
constexpr float envelopeRiseScale = 4.0f; // an envelope of 0.25 or more gives the whole rise
constexpr double smootherSeconds = 0.02;
constexpr float layoutTolerance = 0.0001f;
constexpr float frequencyTolerance = 0.01f; // Hz

// Spread fraction -> distance between neighbouring centred stages, in units of the count-dependent
// spacing below; fitted by ear, not monotonic at the narrow end.
constexpr float spreadPoints[] = { 0.0f, 0.069f, 0.138f, 0.207f, 0.276f, 0.345f, 0.414f, 0.483f, 0.5f, 0.552f, 0.621f, 0.69f, 0.759f, 0.828f, 1.0f };
constexpr float spreadOctaveFactors[] = { 0.1f, 0.073f, 0.055f, 0.109f, 0.177f, 0.228f, 0.344f, 0.796f, 1.0f, 1.386f, 1.871f, 2.344f, 2.773f, 3.29f, 4.5f };

// Spread fraction -> base Q of the centred stages: narrow spreads ring, wide spreads are gentle.
constexpr float qPoints[] = { 0.0f, 0.1f, 0.21f, 0.31f, 0.41f, 0.5f, 0.66f, 0.8f, 1.0f };
constexpr float baseQs[] = { 2.8f, 2.6f, 2.24f, 1.85f, 1.43f, 1.0f, 0.57f, 0.35f, 0.25f };

/** Piecewise-linear lookup of x (clamped to 0..1) in a table with rising points. */
template <size_t N>
float lookUp (const float (&points)[N], const float (&values)[N], float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);
    for (size_t k = 1; k < N; ++k)
        if (points[k] >= x)
            return values[k - 1] + (x - points[k - 1]) / (points[k] - points[k - 1]) * (values[k] - values[k - 1]);
    return values[N - 1];
}

/** Clamp where the upper limit wins should the limits cross (a range bottom near Nyquist). */
float clampHz (float hz, float low, float high) noexcept
{
    return std::min (std::max (hz, low), high);
}

bool within (float value, float last, float tolerance) noexcept
{
    return std::abs (value - last) <= tolerance;
}
} // namespace

void addDisperserParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { prefix + "notches", 1 }, "Notches", 1, Disperser::maxNotches, 4),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + "center", 1 }, "Disp. Freq.",
                                                             juce::NormalisableRange<float> { 70.0f, 18500.0f, 0.1f, 0.28f }, 1000.0f),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + "spread", 1 }, "Spread",
                                                             juce::NormalisableRange<float> { 0.0f, 100.0f, 0.1f }, 30.0f),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + "dryWet", 1 }, "Dry/Wet",
                                                             juce::NormalisableRange<float> { 0.0f, 100.0f, 0.1f }, 100.0f),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + "output", 1 }, "Output",
                                                             juce::NormalisableRange<float> { -12.0f, 12.0f, 0.01f }, 0.0f));
}

void bindDisperser (Disperser& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    module.notchesParameter = state.getRawParameterValue (prefix + "notches");
    module.centerParameter = state.getRawParameterValue (prefix + "center");
    module.spreadParameter = state.getRawParameterValue (prefix + "spread");
    module.dryWetParameter = state.getRawParameterValue (prefix + "dryWet");
    module.outputParameter = state.getRawParameterValue (prefix + "output");
}

//==============================================================================
Disperser::Disperser()
{
    mixSmoother.setCurrentAndTargetValue (1.0f);
    outputSmoother.setCurrentAndTargetValue (1.0f);
}

float Disperser::currentNotches() const noexcept
{
    return notchesOverride >= 0.0f ? notchesOverride : readParameter (notchesParameter, 4.0f);
}

float Disperser::currentCenter() const noexcept
{
    return centerOverride >= 0.0f ? centerOverride : readParameter (centerParameter, 1000.0f);
}

float Disperser::currentSpreadFraction() const noexcept
{
    return (spreadOverride >= 0.0f ? spreadOverride : readParameter (spreadParameter, 30.0f)) * 0.01f;
}

void Disperser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    stages.prepare (sampleRate); // keeps the integrator states

    mixSmoother.reset (sampleRate, smootherSeconds);
    outputSmoother.reset (sampleRate, smootherSeconds);

    envelopeAttackCoefficient = EnvelopeFollower::coefficientFor (6.0f, sampleRate);
    envelopeReleaseCoefficient = EnvelopeFollower::coefficientFor (200.0f, sampleRate);
    lastAttackMs = 6.0f;
    lastReleaseMs = 200.0f;
    envelope = 0.0f;
    chunkPeak = 0.0f;
    chunkPosition = 0;

    lastNotches = lastCenter = lastSpread = -1.0f;
    lastDesignTop = -1.0f;
    updateLayout();
    designStages (currentCenter());
}

void Disperser::reset()
{
    stages.clear();
}

void Disperser::updateLayout() noexcept
{
    const auto notches = currentNotches();
    const auto center = currentCenter();
    const auto spread = currentSpreadFraction();
    const auto roundedCount = juce::jlimit (1, maxNotches, (int) (notches + 0.5f));
    const auto fractionalCount = juce::jlimit (0.0f, (float) maxNotches, notches);

    if (within (fractionalCount, lastNotches, layoutTolerance) && within (spread, lastSpread, layoutTolerance)
        && within (spreadScale, lastSpreadScale, layoutTolerance) && within (qScale, lastQScale, layoutTolerance)
        && within (rangeQ, lastRangeQ, layoutTolerance) && within (tiltQ, lastTiltQ, layoutTolerance)
        && within (tiltPower, lastTiltPower, layoutTolerance) && within (extraStages, lastExtraStages, layoutTolerance)
        && within (center, lastCenter, frequencyTolerance) && within (rangeLowHz, lastRangeLowHz, frequencyTolerance)
        && within (tiltFrequencyHz, lastTiltFrequencyHz, frequencyTolerance))
        return;

    const auto previousActive = activeStages;

    if (rangeLowHz > 0.0f && rangeQ > 0.0f)
    {
        extraCount = juce::jlimit (0.0f, (float) (maxStages - 1), extraStages);
        wholeExtraStages = (int) extraCount;
        extraFraction = extraCount - (float) wholeExtraStages;
        const auto hasExtraFraction = extraFraction > layoutTolerance;

        // The cap of 72 stages trades main stages for extra ones when both are many.
        const auto room = maxStages - wholeExtraStages - (hasExtraFraction ? 1 : 0);
        const auto mainCount = std::min ((float) room, fractionalCount);
        mainStageCount = (int) mainCount;
        mainFraction = mainCount - (float) mainStageCount;

        const auto hasMainFraction = mainFraction > layoutTolerance
                                     && mainStageCount + wholeExtraStages + (hasExtraFraction ? 1 : 0) < maxStages;
        mainFractionIndex = hasMainFraction ? mainStageCount : -1;
        const auto extrasStart = mainStageCount + (hasMainFraction ? 1 : 0);
        extraFractionIndex = hasExtraFraction ? extrasStart + wholeExtraStages : -1;
        activeStages = extrasStart + wholeExtraStages + (hasExtraFraction ? 1 : 0);
        stageQ = std::max (rangeQ, minimumStageQ);
    }
    else
    {
        extraCount = extraFraction = mainFraction = 0.0f;
        wholeExtraStages = 0;
        mainFractionIndex = extraFractionIndex = -1;
        mainStageCount = activeStages = roundedCount;
        // More stages ring harder: the base Q grows by 0.09 per stage from 0.5 x the table value.
        stageQ = std::max (lookUp (qPoints, baseQs, spread) * ((float) (roundedCount - 1) * 0.09f + 0.5f) * qScale, minimumStageQ);
    }

    for (int i = previousActive; i < activeStages; ++i)
        stages.clearStage (i); // a stage that joins starts from rest

    spreadOctaves = lookUp (spreadPoints, spreadOctaveFactors, spread)
                    * (2.096f / (float) std::max (roundedCount - 1, 1) + 0.016f) * spreadScale;

    lastNotches = fractionalCount;
    lastCenter = center;
    lastSpread = spread;
    lastSpreadScale = spreadScale;
    lastQScale = qScale;
    lastRangeLowHz = rangeLowHz;
    lastRangeQ = rangeQ;
    lastTiltQ = tiltQ;
    lastTiltFrequencyHz = tiltFrequencyHz;
    lastTiltPower = tiltPower;
    lastExtraStages = extraStages;
    lastDesignTop = -1.0f;
}

void Disperser::designStages (float topHz) noexcept
{
    if (std::abs (topHz - lastDesignTop) < frequencyTolerance)
        return;

    const auto nyquist = (float) (nyquistFraction * sampleRate);
    const auto setStage = [this] (int index, float hz, float q) { stages.setStage (index, hz, q); }; // glides over 5 ms

    if (rangeLowHz > 0.0f)
    {
        const auto low = clampHz (rangeLowHz, minimumStageHz, nyquist);
        const auto top = 1.05f * low > topHz ? 1.05f * low : std::min (topHz, nyquist);

        // Geometric spacing: F stages (fraction included) from low to top.
        const auto stageCount = (float) mainStageCount + mainFraction;
        const auto ratio = stageCount > 1.0f ? std::pow (top / low, 1.0f / (stageCount - 1.0f)) : 1.0f;

        // Q tilt: from stageQ at the tilt frequency to tiltQ at the top, along u^p with u the
        // position in log frequency.
        const auto tiltStart = clampHz (tiltFrequencyHz, low, top);
        const auto power = std::max (tiltPower, 0.1f);
        const auto tiltOn = tiltQ > 0.0f && top > 1.01f * tiltStart;
        const auto tiltSpan = std::log (top / tiltStart);
        const auto qFor = [&] (float hz)
        {
            if (! (tiltOn && hz > tiltStart))
                return stageQ;
            const auto u = juce::jlimit (0.0f, 1.0f, std::log (hz / tiltStart) / tiltSpan);
            return stageQ + (tiltQ - stageQ) * std::pow (u, power);
        };

        auto hz = low;
        for (int i = 0; i < mainStageCount; ++i)
        {
            if (i > 0)
                hz = clampHz (hz * ratio, minimumStageHz, nyquist);
            setStage (i, hz, qFor (hz));
        }

        if (mainFractionIndex >= 0)
        {
            auto next = mainStageCount > 0 ? hz * ratio : low;
            if (stageCount <= 1.0f)
                next = nyquist * std::pow (next / nyquist, mainFraction); // slides in from the Nyquist end
            next = clampHz (next, minimumStageHz, nyquist);
            setStage (mainFractionIndex, next, qFor (next));
        }

        if (top > 1.01f * tiltStart && tiltQ > 0.0f)
        {
            // Extra stages crowd towards the top: position b^0.6 along the log span above the tilt.
            const auto span = std::log (top / tiltStart);
            const auto steps = std::max (extraCount - 1.0f, 1.0f);
            const auto extraHz = [&] (int j)
            {
                const auto b = extraCount > 1.0f ? juce::jlimit (0.0f, 1.0f, (float) j / steps) : 1.0f;
                return tiltStart * std::exp (std::pow (b, 0.6f) * span);
            };

            const auto first = mainStageCount + (mainFractionIndex >= 0 ? 1 : 0);
            for (int j = 0; j < wholeExtraStages; ++j)
            {
                const auto extra = clampHz (extraHz (j), tiltStart, nyquist);
                setStage (first + j, extra, qFor (extra));
            }

            if (extraFractionIndex >= 0)
            {
                auto extra = nyquist * std::pow (extraHz (wholeExtraStages) / nyquist, extraFraction);
                extra = clampHz (extra, minimumStageHz, nyquist);
                setStage (extraFractionIndex, extra, qFor (extra));
            }
        }
    }
    else
    {
        // Symmetric around the centre in log frequency, spreadOctaves apart.
        const auto middle = (float) (activeStages - 1) * 0.5f;
        for (int i = 0; i < activeStages; ++i)
            setStage (i, clampHz (topHz * std::exp2 (((float) i - middle) * spreadOctaves), minimumStageHz, nyquist), stageQ);
    }

    lastDesignTop = topHz;
}

void Disperser::process (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    updateLayout();

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    const auto mixPercent = dryWetOverride >= 0.0f ? dryWetOverride : readParameter (dryWetParameter, 100.0f);
    const auto outputDb = outputDbOverride > -999.0f ? outputDbOverride : readParameter (outputParameter, 0.0f);
    mixSmoother.setTargetValue (mixPercent * 0.01f);
    outputSmoother.setTargetValue (decibelsToGain (outputDb));

    if (std::abs (envelopeAttackMs - lastAttackMs) > 0.01f)
    {
        envelopeAttackCoefficient = EnvelopeFollower::coefficientFor (std::max (envelopeAttackMs, 0.1f), sampleRate);
        lastAttackMs = envelopeAttackMs;
    }
    if (std::abs (envelopeReleaseMs - lastReleaseMs) > 0.01f)
    {
        envelopeReleaseCoefficient = EnvelopeFollower::coefficientFor (std::max (envelopeReleaseMs, 1.0f), sampleRate);
        lastReleaseMs = envelopeReleaseMs;
    }

    const auto center = currentCenter();

    // The envelope runs on a grid of 32-sample chunks that continues across blocks: it takes one
    // step at the end of each chunk, from that chunk's peak, and the stages are designed for the top
    // it gives at the start of the next chunk. So it advances by exactly the samples processed, and
    // the output does not depend on how the host cuts the stream into blocks.
    for (int start = 0; start < numSamples;)
    {
        const auto end = std::min (numSamples, start + (envelopeChunk - chunkPosition));

        // Only a new chunk or a new layout (or centre) redesigns: the top is constant within a chunk.
        const auto top = envelopeDepthOctaves == 0.0f
                             ? center
                             : center * std::exp2 (std::min (1.0f, std::max (0.0f, envelopeRiseScale * envelope)) * envelopeDepthOctaves);
        designStages (top);

        // The stage chain runs over the chunk's copy (skewed across stages, see AllPassCascade), then
        // the blend with the dry samples still in the buffer.
        const auto count = end - start;
        float wetLeft[envelopeChunk], wetRight[envelopeChunk];
        for (int i = 0; i < count; ++i)
        {
            const auto dryLeft = left[start + i];
            const auto dryRight = right != nullptr ? right[start + i] : dryLeft;
            chunkPeak = std::max (chunkPeak, right != nullptr ? (std::abs (dryLeft) + std::abs (dryRight)) * 0.5f
                                                              : std::abs (dryLeft));
            wetLeft[i] = dryLeft;
            wetRight[i] = dryRight;
        }

        stages.process (activeStages, wetLeft, wetRight, count);

        for (int i = 0; i < count; ++i)
        {
            const auto wet = mixSmoother.getNextValue();
            const auto gain = outputSmoother.getNextValue();
            const auto n = start + i;
            const auto dryLeft = left[n];
            const auto dryRight = right != nullptr ? right[n] : dryLeft;
            left[n] = ((1.0f - wet) * dryLeft + wet * wetLeft[i]) * gain;
            if (right != nullptr)
                right[n] = ((1.0f - wet) * dryRight + wet * wetRight[i]) * gain;
        }

        chunkPosition += end - start;
        start = end;

        if (chunkPosition == envelopeChunk)
        {
            // One step per chunk with per-sample coefficients: the effective times are 32 x the set ones.
            const auto coefficient = chunkPeak > envelope ? envelopeAttackCoefficient : envelopeReleaseCoefficient;
            envelope = (envelope - chunkPeak) * coefficient + chunkPeak;
            chunkPeak = 0.0f;
            chunkPosition = 0;
        }
    }
}
} // namespace qfn::dsp
