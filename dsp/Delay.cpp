/*
 * Runs a stereo feedback delay. prepare() sizes both lines and sets up the band-passes and LFOs,
 * then resets everything. Each process() block first calls updateParameters(). Then, per sample,
 * it writes the input plus the previous wet sample into each line and reads both lines at once
 * through a two-lane Hermite reader, at LFO-moved positions. It may band-pass the wet signal,
 * keeps it as the next feedback, and blends dry and wet. addDelayParameters and bindDelay use the
 * same local IDs, so parameters created by one are found by the other.
 */
#include "dsp/Delay.h"

#include "dsp/HermiteLaneReader.h"
#include "dsp/LfoRun.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
    // At 48 kHz this asks each line for 264000 samples.
    constexpr double lineSeconds = 5.0 * 1.1;       // 5 s of delay plus headroom for the Hermite read
    constexpr float halfLnTwo = 0.34657359f;        // ln 2 / 2, of the octave-bandwidth rule
    constexpr float lowestQ = 0.1f;
    constexpr float lowestModulatedHz = 20.0f, highestModulatedHz = 20000.0f;
    constexpr float maxDesignRatio = 0.49f;         // filter designs stay below 0.49 x the sample rate
    constexpr float rightLfoStartPhase = 0.25f;     // the right LFO runs a quarter cycle ahead
} // namespace

void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = sanitisedSpec (spec).sampleRate;

    for (auto* line : { &lineLeft, &lineRight })
        line->prepare (sampleRate, (float) (sampleRate * lineSeconds));

    for (auto* filter : { &filterLeft, &filterRight })
    {
        filter->prepare (sampleRate);
        filter->setMode (StateVariableFilter::bandPass);
        // A placeholder design; updateParameters() redesigns it only while the filter is on.
        filter->setFrequencyAndQ (1000.0f, 0.70700002f);
    }

    lfoLeft.prepare (sampleRate);
    lfoRight.prepare (sampleRate);

    // Called last so that the lines, filter states, LFO phases and feedback memory all start from
    // rest after any prepare().
    reset();
}

void Delay::reset()
{
    lineLeft.clear (true);
    lineRight.clear (true);
    filterLeft.clearState();
    filterRight.clearState();
    lfoLeft.reset (0.0);
    lfoRight.reset (rightLfoStartPhase);
    // The first samples after a reset feed back silence.
    lastWetLeft = lastWetRight = 0.0f;
}

// Example: a width of 1 octave gives sinh(0.3466) = 0.3536 and Q = 1.414. A width of 0.1 gives Q ≈
// 14.4. A width of 10 would give about 0.031, which lowestQ raises to 0.1.
float Delay::bandPassQ() const noexcept
{
    // Q of a band-pass whose -3 dB points lie filterWidth octaves apart: 1 / (2 sinh (ln 2 / 2 * BW)).
    return std::max (lowestQ, 1.0f / (2.0f * std::sinh (halfLnTwo * filterWidth)));
}

void Delay::updateParameters() noexcept
{
    // With the link on, timeR is never read and both channels take the left time.
    const auto link = isOn (readParameter (stereoLinkParameter, 0.0f));
    const auto timeLeftMs = readParameter (timeLParameter, 250.0f);
    const auto timeRightMs = link ? timeLeftMs : readParameter (timeRParameter, 250.0f);
    // Milliseconds to samples: 250 ms at 48 kHz gives 12000 samples.
    delaySamplesLeft = (float) ((double) timeLeftMs * sampleRate * 0.001);
    delaySamplesRight = (float) ((double) timeRightMs * sampleRate * 0.001);

    // 30 % gives 0.3; 100 % still gives only 0.97.
    feedbackGain = juce::jlimit (0.0f, 0.97f, readParameter (feedbackParameter, 30.0f) * 0.01f);
    pingPong = isOn (readParameter (pingPongParameter, 0.0f));
    filterOn = isOn (readParameter (filterOnParameter, 0.0f));
    filterFrequency = readParameter (filterFreqParameter, 1000.0f);
    filterWidth = readParameter (filterWidthParameter, 1.0f);

    // A negative rate from the tree is raised to 0.
    const auto rate = std::max (0.0f, readParameter (lfoRateParameter, 1.0f));
    const auto shapeIndex = toIndex (readParameter (lfoShapeParameter, 0.0f));
    // Any index outside 1..5 falls back to shape 0, the first choice of the layout.
    const auto shape = (shapeIndex >= 1 && shapeIndex <= 5) ? shapeIndex : 0;
    for (auto* lfo : { &lfoLeft, &lfoRight })
    {
        lfo->shape = shape;
        lfo->setRate (rate);
    }

    delayModDepth = juce::jlimit (0.0f, 1.0f, readParameter (lfoDelayAmtParameter, 0.0f) * 0.01f);
    filterModDepth = juce::jlimit (0.0f, 1.0f, readParameter (lfoFiltAmtParameter, 0.0f) * 0.01f);
    juce::ignoreUnused (readParameter (smoothingParameter, 0.0f)); // "Repitch" and "Jump" behave alike

    const auto mix = juce::jlimit (0.0f, 1.0f, readParameter (dryWetParameter, 50.0f) * 0.01f);
    // Computed once per block, so a Dry/Wet change steps at the block boundary rather than
    // gliding.
    const auto blend = equalPowerGains (mix);
    wetGain = blend.wet;
    dryGain = blend.dry;

    // While the filter is off, the designs are left as they were; switching it on redesigns here
    // before the sample loop runs.
    if (filterOn)
    {
        // Example: 18000 Hz at a 32 kHz rate is capped to 15680 Hz.
        const auto frequency = std::min (filterFrequency, maxDesignRatio * (float) sampleRate);
        const auto q = bandPassQ();
        filterLeft.setFrequencyAndQ (frequency, q);
        filterRight.setFrequencyAndQ (frequency, q);
    }
}

void Delay::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    // Parameters are still refreshed for an empty block; nothing else moves.
    if (numSamples == 0)
        return;

    // +-50 % of the time at full LFO->Delay
    const auto spanLeft = 0.5f * delaySamplesLeft * delayModDepth;
    const auto spanRight = 0.5f * delaySamplesRight * delayModDepth;
    const auto modulateFilter = filterOn && filterModDepth > 0.0f;
    const auto q = bandPassQ();
    // At 44.1 kHz this stays 20000 Hz; at 32 kHz it drops to 15680 Hz.
    const auto highestHz = std::min (highestModulatedHz, maxDesignRatio * (float) sampleRate);

    const FractionalDelayLine* const lines[2] { &lineLeft, &lineRight };
    const HermiteLaneReader<2> reader (lines);
    const auto centres = Float4 { delaySamplesLeft, delaySamplesRight, 0.0f, 0.0f };
    const auto spans = Float4 { spanLeft, spanRight, 0.0f, 0.0f };

    LfoRun modulationLeft, modulationRight;

    // With both spans and the filter sweep at 0 the LFO values change nothing (a span of 0 times a
    // value in -1..1 adds a zero to a positive delay): the LFOs only move on, without their sines.
    const auto lfosHeard = spanLeft != 0.0f || spanRight != 0.0f || modulateFilter;

    for (int n = 0; n < numSamples; ++n)
    {
        // LfoRun precomputes at most maxLength values. A new run starts at every multiple of
        // maxLength within the block, and each run is cut to the samples that remain.
        const auto inRun = n % LfoRun::maxLength;
        if (inRun == 0 && lfosHeard)
        {
            const auto length = std::min (LfoRun::maxLength, numSamples - n);
            modulationLeft.start (lfoLeft, length);
            modulationRight.start (lfoRight, length);
        }

        const auto xL = left[n];
        // A mono buffer feeds the left input into the right line too, and only the left output is
        // written.
        const auto xR = right != nullptr ? right[n] : xL;
        auto l = 0.0f, u = 0.0f;
        if (lfosHeard)
        {
            l = modulationLeft.valueAt (inRun);
            u = modulationRight.valueAt (inRun);
        }
        else
        {
            lfoLeft.advance();
            lfoRight.advance();
        }

        // Ping-pong crosses only the feedback; each input still enters its own line.
        lineLeft.write (xL + feedbackGain * (pingPong ? lastWetRight : lastWetLeft));
        lineRight.write (xR + feedbackGain * (pingPong ? lastWetLeft : lastWetRight));

        // Lanes 2 and 3 have a zero centre and span. The position is kept at 1 sample or more even
        // when a negative LFO value meets a large span.
        const auto wet = reader.read (maxLanes (broadcast (1.0f), centres + spans * Float4 { l, u, 0.0f, 0.0f }));
        auto wetL = wet[0];
        auto wetR = wet[1];

        if (filterOn)
        {
            if (modulateFilter)
            {
                // +-2 octaves at full LFO->Filter
                const auto fL = filterFrequency * std::pow (2.0f, 2.0f * filterModDepth * l);
                const auto fR = filterFrequency * std::pow (2.0f, 2.0f * filterModDepth * u);
                // Redesigned every sample while sweeping, and kept between 20 Hz and highestHz.
                filterLeft.setFrequencyAndQ (juce::jlimit (lowestModulatedHz, highestHz, fL), q);
                filterRight.setFrequencyAndQ (juce::jlimit (lowestModulatedHz, highestHz, fR), q);
            }

            wetL = filterLeft.processSample (wetL);
            wetR = filterRight.processSample (wetR);
        }

        // Stored after the band-pass, so the filter shapes every repeat.
        lastWetLeft = wetL;
        lastWetRight = wetR;

        left[n] = xL * dryGain + wetL * wetGain;
        if (right != nullptr)
            right[n] = xR * dryGain + wetR * wetGain;
    }
}

void addDelayParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Range = juce::NormalisableRange<float>;
    // Every ID gets version 1 and the owner's prefix.
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };
    // Skew 0.3 gives short times more of the control's travel.
    const auto time = Range { 1.0f, 5000.0f, 0.01f, 0.3f };
    const auto percent = Range { 0.0f, 100.0f, 0.1f, 1.0f };
    const auto arrowName = [] (const char* target) { return juce::String (juce::CharPointer_UTF8 ("LFO\xe2\x86\x92")) + target; };

    // In the layout Stereo Link defaults to on, while an unbound module reads it as off.
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("stereoLink"), "Stereo Link", true),
                std::make_unique<juce::AudioParameterFloat> (id ("timeL"), "Time L", time, 250.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("timeR"), "Time R", time, 250.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("feedback"), "Feedback", percent, 30.0f),
                std::make_unique<juce::AudioParameterBool> (id ("pingPong"), "Ping Pong", false),
                std::make_unique<juce::AudioParameterBool> (id ("filterOn"), "Filter On", false),
                std::make_unique<juce::AudioParameterFloat> (id ("filterFreq"), "Filter Freq", Range { 50.0f, 18000.0f, 0.1f, 0.3f }, 1000.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("filterWidth"), "Filter Width", Range { 0.1f, 10.0f, 0.01f, 0.5f }, 1.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("lfoRate"), "LFO Rate", Range { 0.01f, 20.0f, 0.001f, 0.3f }, 1.0f),
                std::make_unique<juce::AudioParameterChoice> (id ("lfoShape"), "LFO Wave",
                    juce::StringArray { "Sine", "Triangle", "Ramp", "Square", "S&H", "Wander" }, 0),
                std::make_unique<juce::AudioParameterFloat> (id ("lfoDelayAmt"), arrowName ("Delay"), percent, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("lfoFiltAmt"), arrowName ("Filter"), percent, 0.0f),
                std::make_unique<juce::AudioParameterChoice> (id ("smoothing"), "Smoothing", juce::StringArray { "Repitch", "Jump" }, 0),
                std::make_unique<juce::AudioParameterFloat> (id ("dryWet"), "Dry/Wet", percent, 50.0f));
}

void bindDelay (Delay& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // An ID missing from the tree leaves a null pointer, so that parameter falls back to the
    // default in updateParameters().
    const auto find = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    module.stereoLinkParameter = find ("stereoLink");
    module.timeLParameter = find ("timeL");
    module.timeRParameter = find ("timeR");
    module.feedbackParameter = find ("feedback");
    module.pingPongParameter = find ("pingPong");
    module.filterOnParameter = find ("filterOn");
    module.filterFreqParameter = find ("filterFreq");
    module.filterWidthParameter = find ("filterWidth");
    module.lfoRateParameter = find ("lfoRate");
    module.lfoShapeParameter = find ("lfoShape");
    module.lfoDelayAmtParameter = find ("lfoDelayAmt");
    module.lfoFiltAmtParameter = find ("lfoFiltAmt");
    module.smoothingParameter = find ("smoothing");
    module.dryWetParameter = find ("dryWet");
}
} // namespace qfn::dsp
