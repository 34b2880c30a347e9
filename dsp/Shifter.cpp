#include "dsp/Shifter.h"

#include "dsp/FastMaths.h"
#include "dsp/HermiteLaneReader.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
    constexpr double rampSeconds = 0.02;
    constexpr double lineSeconds = 0.25;        // covers the longest window (200 ms)
    constexpr float shortestWindow = 8.0f;      // samples
    constexpr float pi = 3.1415927f;

    /** One channel's step, up to the reads: write, find the window phases of the two taps half a
        window apart (p, and q half a cycle on), advance the window phase. A tap's window gain is
        sin (p pi) or sin (q pi); the caller reads and weights the taps of both channels at once. */
    struct TapPhases
    {
        float p, q;
    };

    inline TapPhases stepChannel (FractionalDelayLine& line, float& phase, float increment, float x) noexcept
    {
        line.write (x);

        const auto p = phase;
        auto q = p + 0.5f;
        if (q >= 1.0f)
            q -= 1.0f;

        auto next = p + increment;
        if (next >= 1.0f)
            next -= 1.0f;
        else if (next < 0.0f)
            next += 1.0f;
        phase = next;
        return { p, q };
    }
} // namespace

Shifter::Shifter()
{
    // Start values before the first prepare: the first 20 ms after it glide from here to the parameters.
    coarseRamp.setCurrentAndTargetValue (0.0f);
    spreadRamp.setCurrentAndTargetValue (0.0f);
    windowRamp.setCurrentAndTargetValue (100.0f);
    mixRamp.setCurrentAndTargetValue (1.0f);
}

void Shifter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = sanitisedSpec (spec).sampleRate;

    for (auto* line : { &lineLeft, &lineRight })
        line->prepare (sampleRate, (float) (sampleRate * lineSeconds));

    for (auto* ramp : { &coarseRamp, &spreadRamp, &windowRamp, &mixRamp })
        ramp->reset (sampleRate, rampSeconds);

    reset();
}

void Shifter::reset()
{
    lineLeft.clear (true);
    lineRight.clear (true);
    phaseLeft = 0.0f;
    phaseRight = 0.5f; // the channels' windows run half a cycle apart
}

Shifter::ShiftConstants Shifter::computeConstants (float coarse, float spread, float windowMs, float mix) const noexcept
{
    const auto halfSpread = spread * 0.5f * 0.01f; // cents to semitones, half to each side
    const auto windowSamples = std::max (shortestWindow, (float) sampleRate * windowMs * 0.001f);

    // A tap's delay grows by 1 - 2^(-x/12) samples per sample: playback speed 2^(-x/12).
    const auto increment = [windowSamples] (float semitones)
    {
        return (1.0f - 1.0f / std::pow (2.0f, semitones / 12.0f)) / windowSamples;
    };

    const auto blend = equalPowerGains (mix);
    return { windowSamples, increment (coarse - halfSpread), increment (coarse + halfSpread), blend.wet, blend.dry };
}

void Shifter::process (juce::AudioBuffer<float>& buffer)
{
    coarseRamp.setTargetValue (juce::jlimit (-24.0f, 24.0f, readParameter (coarseParameter, 0.0f)));
    spreadRamp.setTargetValue (juce::jlimit (0.0f, 100.0f, readParameter (spreadParameter, 12.0f)));
    windowRamp.setTargetValue (juce::jlimit (1.0f, 200.0f, readParameter (windowParameter, 10.0f)));
    mixRamp.setTargetValue (juce::jlimit (0.0f, 100.0f, readParameter (dryWetParameter, 100.0f)) * 0.01f);

    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    if (numSamples == 0)
        return;

    const auto nextConstants = [this]
    {
        return computeConstants (coarseRamp.getNextValue(), spreadRamp.getNextValue(),
                                 windowRamp.getNextValue(), mixRamp.getNextValue());
    };

    const auto gliding = coarseRamp.isSmoothing() || spreadRamp.isSmoothing() || windowRamp.isSmoothing()
                         || mixRamp.isSmoothing();
    const FractionalDelayLine* const lines[4] { &lineLeft, &lineLeft, right != nullptr ? &lineRight : nullptr,
                                                right != nullptr ? &lineRight : nullptr };
    const HermiteLaneReader<4> tapReader (lines);

    auto k = nextConstants(); // settled ramps yield their target; a glide recomputes every sample below

    // Two passes over each run of samples: the writes and the reads, which must go sample by sample,
    // then the window gains and the blend, whose samples do not depend on one another and go four
    // at a time.
    constexpr int runLength = 32;
    Float4 taps[runLength]; // per sample, lanes { left at q, left at p, right at q, right at p }
    float leftP[runLength], leftQ[runLength], rightP[runLength], rightQ[runLength]; // window phases
    float wetGains[runLength], dryGains[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto count = std::min (runLength, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            const auto n = start + i;
            if (gliding && n > 0)
                k = nextConstants();

            const auto l = stepChannel (lineLeft, phaseLeft, k.incrementLeft, left[n]);
            const auto r = right != nullptr ? stepChannel (lineRight, phaseRight, k.incrementRight, right[n]) : TapPhases {};

            taps[i] = tapReader.read (Float4 { l.q, l.p, r.q, r.p } * k.windowSamples);
            leftP[i] = l.p;
            leftQ[i] = l.q;
            rightP[i] = r.p;
            rightQ[i] = r.q;
            wetGains[i] = k.wetGain;
            dryGains[i] = k.dryGain;
        }

        // Each tap weighted by its window gain, sin (p pi) or sin (q pi).
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            Float4 tapsByLane[4] { taps[i], taps[i + 1], taps[i + 2], taps[i + 3] };
            transposeLanes (tapsByLane); // now { left at q, left at p, right at q, right at p } of four samples

            const auto n = start + i;
            const auto wet = loadLanes (wetGains + i), dry = loadLanes (dryGains + i);
            const auto leftWet = tapsByLane[1] * fastSin (loadLanes (leftP + i) * pi) + tapsByLane[0] * fastSin (loadLanes (leftQ + i) * pi);
            storeLanes (left + n, leftWet * wet + loadLanes (left + n) * dry);

            if (right != nullptr)
            {
                const auto rightWet = tapsByLane[3] * fastSin (loadLanes (rightP + i) * pi)
                                      + tapsByLane[2] * fastSin (loadLanes (rightQ + i) * pi);
                storeLanes (right + n, rightWet * wet + loadLanes (right + n) * dry);
            }
        }

        for (; i < count; ++i)
        {
            const auto gains = fastSin (Float4 { leftP[i], leftQ[i], rightP[i], rightQ[i] } * pi);
            const auto& t = taps[i];
            const auto n = start + i;

            left[n] = (t[1] * gains[0] + t[0] * gains[1]) * wetGains[i] + left[n] * dryGains[i];
            if (right != nullptr)
                right[n] = (t[3] * gains[2] + t[2] * gains[3]) * wetGains[i] + right[n] * dryGains[i];
        }
    }
}

void addShifterParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("coarse"), "Coarse", Range { -24.0f, 24.0f, 0.01f, 1.0f }, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("spread"), "Spread", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 12.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("window"), "Window", Range { 1.0f, 200.0f, 0.1f, 0.4f }, 10.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("dryWet"), "Dry/Wet", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 100.0f));
}

void bindShifter (Shifter& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    module.coarseParameter = state.getRawParameterValue (prefix + "coarse");
    module.spreadParameter = state.getRawParameterValue (prefix + "spread");
    module.windowParameter = state.getRawParameterValue (prefix + "window");
    module.dryWetParameter = state.getRawParameterValue (prefix + "dryWet");
}
} // namespace qfn::dsp
