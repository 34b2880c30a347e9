/*
 * Implements the phaser, flanger and doubler module and its parameter layout and binding.
 * prepare() sizes the delay lines, LFOs, low-band buffers and second-order stages, then calls
 * reset(). process() reads every parameter once per block, then hands processSlice() pieces no
 * longer than the low-band buffers. processSlice() may split off the lows with a one-pole
 * low-pass, sends the rest through the phaser or the delay path, and adds the lows back. The LFOs,
 * stage states, delay lines and the lastWet feedback values persist from one block to the next.
 */
#include "dsp/PhaserFlanger.h"

#include "dsp/HermiteLaneReader.h"
#include "dsp/LfoRun.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
    constexpr double lineMs = 170.0 * 2.0;      // twice the longest doubler time (150 ms) plus its 20 ms swing
    constexpr double doublerSwingMs = 20.0;     // +-20 ms around the base at full amount
    constexpr double flangerSweepMs = 4.0;      // swept down from the base by up to 4 ms at full amount
    constexpr float feedbackScale = 0.95f;      // "feedback" 100 % is a loop gain of 0.95
    constexpr float sweepOctaves = 3.0f;        // +-3 octaves of phaser sweep at full amount
    // An amount below 0.01 % counts as unmodulated, so the phaser stages keep their static design
    // and are not swept.
    constexpr float modulationThreshold = 0.0001f;
    // Safe-bass settings below 5 Hz disable the split entirely, and lowCoefficient is then 0.
    constexpr float lowestSafeBassHz = 5.0f;
    // Ceiling for every phaser stage frequency, as a fraction of the sample rate.
    constexpr float maxDesignRatio = 0.49f;
    constexpr float lowestFirstOrderHz = 10.0f;
    constexpr int triangleShape = 1;
} // namespace

// Example: at 48 kHz, f = 12 kHz gives t = tan (pi / 4) = 1 and c = 0. The 10 Hz floor gives t ≈
// 0.000654 and c ≈ 0.9987.
float firstOrderAllPassCoefficient (float frequencyHz, double sampleRate) noexcept
{
    const auto f = frequencyHz < lowestFirstOrderHz ? lowestFirstOrderHz
                                                    : std::min (frequencyHz, maxDesignRatio * (float) sampleRate);
    const auto t = std::tan ((float) ((double) f * juce::MathConstants<double>::pi / sampleRate));
    return (1.0f - t) / (1.0f + t);
}

void PhaserFlanger::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec);
    sampleRate = safe.sampleRate;

    for (auto* line : { &lineLeft, &lineRight })
        line->prepare (sampleRate, (float) (sampleRate * lineMs * 0.001));

    for (auto* lfo : { &lfoLeft, &lfoRight })
    {
        lfo->prepare (sampleRate);
        lfo->shape = triangleShape;
    }

    // The low-band buffers are sized once, to the largest block. process() slices to this length,
    // so the split never needs more room at run time.
    lowBandLeft.assign ((size_t) safe.maximumBlockSize, 0.0f);
    lowBandRight.assign ((size_t) safe.maximumBlockSize, 0.0f);

    for (auto* stages : { &secondOrderLeft, &secondOrderRight })
    {
        for (auto& stage : *stages)
        {
            stage.setMode (StateVariableFilter::allPass);
            stage.rampSeconds = 0.0; // the sweep sets every stage every sample: no coefficient glide
            stage.prepare (sampleRate);
        }
    }

    // reset() also sets the design sentinels, so the first static second-order block designs its
    // stages.
    reset();
}

void PhaserFlanger::reset()
{
    lineLeft.clear (true);
    lineRight.clear (true);
    lfoLeft.reset (0.0);
    lfoRight.reset (0.0);

    // Only the filter memory is cleared here. The coefficients are rewritten on every phaser block
    // anyway.
    for (auto* stages : { &firstOrderLeft, &firstOrderRight })
        for (auto& stage : *stages)
            stage.x1 = stage.y1 = 0.0f;

    for (auto* stages : { &secondOrderLeft, &secondOrderRight })
        for (auto& stage : *stages)
            stage.clearState();

    lastWetLeft = lastWetRight = 0.0f;
    lowStateLeft = lowStateRight = 0.0f;
    designedCenterHz = designedStageQ = designedSpread = -1.0f;
    designedStageCount = -1;
}

void PhaserFlanger::updateParameters() noexcept
{
    // The choice index is clamped to 0..2, which is phaser, flanger or doubler.
    mode = juce::jlimit (0, 2, toIndex (readParameter (modeParameter, 1.0f)));
    amount = readParameter (amountParameter, 75.0f) * 0.01f;
    modRateHz = readParameter (modFreqParameter, 0.15f);
    modPhaseDeg = readParameter (modPhaseDegParameter, 0.0f);
    centerHz = readParameter (centerFreqParameter, 400.0f);
    spread = readParameter (spreadParameter, 35.0f) * 0.01f;

    // The phaser uses 2 × notches stages, capped at maxStages (84). Any notch count above 42
    // therefore adds no stages.
    notches = juce::jlimit (1, maxStages, toIndex (readParameter (notchesParameter, 4.0f)));
    flangerMs = readParameter (flangerTimeParameter, 2.5f);
    doublerMs = readParameter (doublerTimeParameter, 80.0f);

    // Example: 50 % gives a loop gain of 0.5 × 0.95 = 0.475.
    feedback = readParameter (feedbackParameter, 0.0f) * 0.01f * feedbackScale;
    warmth = readParameter (warmthParameter, 0.0f) * 0.01f;
    mix = readParameter (dryWetParameter, 100.0f) * 0.01f;
    invertWet = isOn (readParameter (invertWetParameter, 0.0f));

    // Worked example of the coefficient below: fc = 100 Hz at 48 kHz gives a = exp(-2π·100/48000)
    // ≈ 0.987.
    safeBassHz = readParameter (safeBassFreqParameter, 0.0f);
    // Adding 0.5 before toIndex makes a choice index of 1 ("2nd (resonant)") select second-order
    // stages. Any other value selects first-order stages.
    stageOrder = toIndex (readParameter (stageOrderParameter, 0.0f) + 0.5f) == 1 ? 2 : 1;
    stageQ = readParameter (stageQParameter, 0.7071f);

    // One-pole low-pass a = exp(-2 pi fc / fs) for the safe-bass split, fc at most 0.45 fs.
    lowCoefficient = safeBassHz >= lowestSafeBassHz
                         ? (float) std::exp (-juce::MathConstants<double>::twoPi
                                             * std::min (0.45 * sampleRate, (double) safeBassHz) / sampleRate)
                         : 0.0f;

    // Negative rates are raised to 0 before both LFOs receive them.
    const auto rate = std::max (0.0f, modRateHz);
    lfoLeft.setRate (rate);
    lfoRight.setRate (rate);

    // The right LFO is re-phased only when the offset moves by more than 0.5° or the mode changes.
    // This keeps a steady setting from restarting it every block. appliedPhaseDeg starts at -1, so
    // the default of 0° applies on the first block.
    if (std::abs (modPhaseDeg - appliedPhaseDeg) > 0.5f || mode != appliedMode)
    {
        // Example: 90° gives 0.25. 360° is clamped to 1 and then wrapped to 0.
        auto phase = juce::jlimit (0.0f, 1.0f, modPhaseDeg / 360.0f);
        if (phase >= 1.0f)
            phase = 0.0f;
        lfoRight.setPhase (phase); // the left LFO keeps running
        appliedMode = mode;
        appliedPhaseDeg = modPhaseDeg;
    }
}

void PhaserFlanger::process (juce::AudioBuffer<float>& buffer)
{
    // Parameters are read before the empty-buffer check, so the LFO rate and the other settings
    // stay current even for empty blocks.
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    // Slices no longer than the low-band buffers, so the safe-bass split holds for any block length.
    forEachSlice (buffer, (int) lowBandLeft.size(), [this] (juce::AudioBuffer<float>& slice) { processSlice (slice); });
}

// The drive grows with warmth. Example: warmth 1 and y = 0.5 give tanh(1) ≈ 0.762.
float PhaserFlanger::warm (float y) const noexcept
{
    return warmth > 0.0f ? std::tanh ((1.0f + warmth) * y) : y;
}

void PhaserFlanger::processSlice (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // Besides the frequency test, the split also requires low-band buffers at least as long as the
    // slice.
    const auto split = safeBassHz >= lowestSafeBassHz && (int) lowBandLeft.size() >= numSamples
                       && (right == nullptr || (int) lowBandRight.size() >= numSamples);

    // The one-pole low-pass output is stored as the low band and subtracted from x, leaving only
    // the highs to be processed. Adding the band back restores the input exactly when the effect
    // is transparent.
    const auto splitOff = [this, numSamples] (float* x, float& state, std::vector<float>& lowBand)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto low = lowCoefficient * state + (1.0f - lowCoefficient) * x[n];
            state = low;
            lowBand[(size_t) n] = low;
            x[n] -= low;
        }
    };

    if (split)
    {
        splitOff (left, lowStateLeft, lowBandLeft);
        if (right != nullptr)
            splitOff (right, lowStateRight, lowBandRight);
    }

    // Inverting the wet signal only flips the sign of its gain. Example: mix 0.3 gives a wet gain
    // of 0.3 (or -0.3) and a dry gain of 0.7.
    const auto wetGain = invertWet ? -mix : mix;
    const auto dryGain = 1.0f - mix;

    if (mode == phaserMode)
        processPhaser (left, right, numSamples, wetGain, dryGain);
    else
        processDelayModes (left, right, numSamples, wetGain, dryGain);

    // The low band is added after the effect and the dry/wet blend, so the lows pass at unity gain
    // whatever the mix.
    if (split)
    {
        for (int n = 0; n < numSamples; ++n)
            left[n] += lowBandLeft[(size_t) n];
        if (right != nullptr)
            for (int n = 0; n < numSamples; ++n)
                right[n] += lowBandRight[(size_t) n];
    }
}

void PhaserFlanger::processDelayModes (float* left, float* right, int numSamples, float wetGain, float dryGain) noexcept
{
    const auto doubler = mode == doublerMode;
    // base and depth are in samples. Example: a 2.5 ms flanger at 48 kHz has base 120, and amount
    // 0.75 gives depth 4 ms × 0.75 = 144.
    const auto base = (float) ((doubler ? doublerMs : flangerMs) * sampleRate * 0.001);
    const auto depth = (float) ((doubler ? doublerSwingMs : flangerSweepMs) * sampleRate * 0.001 * amount);

    const FractionalDelayLine* const lines[2] { &lineLeft, &lineRight };
    // The reader fetches both lines at once, one lane per line.
    const HermiteLaneReader<2> reader (lines);

    LfoRun modulationLeft, modulationRight;

    // Two passes over each run of samples: the lines, whose writes and feedback go sample by sample,
    // then the warmth and the blend of the run.
    constexpr int runLength = LfoRun::maxLength;
    // The wet samples of one run are kept on the stack, so the run length is bounded by
    // LfoRun::maxLength.
    float wetLeft[runLength], wetRight[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto count = std::min (runLength, numSamples - start);
        // Each run takes count LFO values up front. The per-sample loop then only indexes into
        // them.
        modulationLeft.start (lfoLeft, count);
        modulationRight.start (lfoRight, count);

        for (int i = 0; i < count; ++i)
        {
            const auto xL = left[start + i];
            const auto xR = right != nullptr ? right[start + i] : xL;
            const auto l = modulationLeft.valueAt (i);
            const auto u = modulationRight.valueAt (i);

            // Doubler: swings both ways around the base. Flanger: sweeps between base - depth and base.
            auto dL = doubler ? base + l * depth : base - (l + 1.0f) * depth / 2.0f;
            // Flanger trace with base 120 and depth 144: l = -1 gives 120, and l = 1 gives -24,
            // which the next line raises to 1. Doubler at 80 ms (3840 samples) with depth 720
            // swings from 3120 to 4560.
            auto dR = doubler ? base + u * depth : base - (u + 1.0f) * depth / 2.0f;
            // The delay is kept at one sample or more.
            dL = std::max (1.0f, dL);
            dR = std::max (1.0f, dR);

            // The current sample is written before the read. The feedback term is the wet sample
            // read one step earlier.
            lineLeft.write (xL + feedback * lastWetLeft);
            lineRight.write (xR + feedback * lastWetRight);

            // Only lanes 0 and 1 are used, and the two spare lanes read at zero delay.
            const auto wet = reader.read (Float4 { dL, dR, 0.0f, 0.0f });
            lastWetLeft = wetLeft[i] = wet[0];
            lastWetRight = wetRight[i] = wet[1];
        }

        // The wet path is the average of the delayed and dry signals, optionally warmed, times
        // wetGain, plus dry × dryGain. At mix 1 the output is (wet + x) / 2.
        const auto blend = [&] (float* channel, const float* wetSamples, const float* drySamples)
        {
            if (warmth > 0.0f)
            {
                for (int i = 0; i < count; ++i)
                {
                    const auto x = drySamples[i];
                    channel[i] = warm ((wetSamples[i] + x) * 0.5f) * wetGain + x * dryGain;
                }
                return;
            }

            for (int i = 0; i < count; ++i) // warm() passes the average through unchanged
            {
                const auto x = drySamples[i];
                channel[i] = ((wetSamples[i] + x) * 0.5f) * wetGain + x * dryGain;
            }
        };

        // Without a right channel the right line runs on the left input and only feeds back.
        if (right != nullptr)
            blend (right + start, wetRight, right + start);
        blend (left + start, wetLeft, left + start);
    }
}

void PhaserFlanger::processPhaser (float* left, float* right, int numSamples, float wetGain, float dryGain) noexcept
{
    // Example: 4 notches give 8 stages. Because notches is at least 1, numStages is at least 2, so
    // the division below never sees zero.
    const auto numStages = std::min (maxStages, 2 * notches);
    const auto octaves = 2.0f * spread;
    for (int k = 0; k < numStages; ++k) // geometric spread over `octaves`, centred on centerHz
        stageBaseHz[(size_t) k] = centerHz * std::pow (2.0f, ((float) k / (float) (numStages - 1) - 0.5f) * octaves);

    const auto modulated = amount >= modulationThreshold;
    const auto highestHz = maxDesignRatio * (float) sampleRate;

    // The sample loop of both stage orders: sweep the stages when modulated, run the cascades with
    // feedback, average with the input. The resonant second-order cascade saturates before the
    // average, also without warmth.
    const auto run = [&] (auto& stagesLeft, auto& stagesRight, const auto& setStages, bool saturateCascade)
    {
        const auto cascade = [numStages] (auto& stages, float v)
        {
            for (int k = 0; k < numStages; ++k)
                v = stages[(size_t) k].processSample (v);
            return v;
        };

        for (int n = 0; n < numSamples; ++n)
        {
            const auto xL = left[n];
            const auto xR = right != nullptr ? right[n] : xL;
            // Both LFOs advance on every sample, modulated or not, so their phase keeps running.
            const auto l = lfoLeft.tick();
            const auto u = lfoRight.tick();

            if (modulated)
            {
                // The sweep multiplies every base frequency. Example: amount 0.75 and l = 1 give
                // 2^2.25 ≈ 4.76.
                setStages (stagesLeft, std::pow (2.0f, amount * l * sweepOctaves));
                setStages (stagesRight, std::pow (2.0f, amount * u * sweepOctaves));
            }

            // Feedback takes the previous cascade output before any tanh.
            lastWetLeft = cascade (stagesLeft, xL + feedback * lastWetLeft);
            lastWetRight = cascade (stagesRight, xR + feedback * lastWetRight);

            const auto wetL = saturateCascade ? std::tanh (lastWetLeft) : lastWetLeft;
            const auto wetR = saturateCascade ? std::tanh (lastWetRight) : lastWetRight;
            const auto yL = warm ((wetL + xL) * 0.5f);
            const auto yR = warm ((wetR + xR) * 0.5f);

            // With mono input the right cascade still runs on the left signal, but its result is
            // discarded.
            left[n] = yL * wetGain + xL * dryGain;
            if (right != nullptr)
                right[n] = yR * wetGain + xR * dryGain;
        }
    };

    if (stageOrder == 2)
    {
        const auto setStages = [&] (std::array<StateVariableFilter, maxStages>& stages, float sweep)
        {
            for (int k = 0; k < numStages; ++k)
                stages[(size_t) k].setFrequencyAndQ (std::min (sweep * stageBaseHz[(size_t) k], highestHz), stageQ);
        };

        if (! modulated)
        {
            // A static second-order design is redone only when a setting moves past these
            // tolerances, not on every block.
            const auto stale = std::abs (centerHz - designedCenterHz) > 0.01f || std::abs (stageQ - designedStageQ) > 0.0001f
                               || numStages != designedStageCount || std::abs (spread - designedSpread) > 0.0001f;
            if (stale)
            {
                setStages (secondOrderLeft, 1.0f);
                setStages (secondOrderRight, 1.0f);
                designedCenterHz = centerHz;
                designedStageQ = stageQ;
                designedStageCount = numStages;
                designedSpread = spread;
            }
        }
        else
        {
            designedStageCount = -1; // the sweep moves the stages: redesign once modulation stops
        }

        run (secondOrderLeft, secondOrderRight, setStages, true);
        return;
    }

    const auto setStages = [&] (std::array<FirstOrderAllPassStage, maxStages>& stages, float sweep)
    {
        for (int k = 0; k < numStages; ++k)
            stages[(size_t) k].coefficient = firstOrderAllPassCoefficient (sweep * stageBaseHz[(size_t) k], sampleRate);
    };

    if (! modulated)
    {
        // Unlike the second-order path, the first-order static coefficients are recomputed on
        // every unmodulated block.
        setStages (firstOrderLeft, 1.0f);
        setStages (firstOrderRight, 1.0f);
    }

    run (firstOrderLeft, firstOrderRight, setStages, false);
}

void addPhaserFlangerParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };
    const auto percent = Range { 0.0f, 100.0f, 0.1f, 1.0f };

    // Mode defaults to index 1 (Flanger), the same as the member defaults in the header.
    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("mode"), "Mode", juce::StringArray { "Phaser", "Flanger", "Doubler" }, 1),
                std::make_unique<juce::AudioParameterFloat> (id ("amount"), "Amount", percent, 75.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("modFreq"), "Mod Freq", Range { 0.01f, 20.0f, 0.001f, 0.3f }, 0.15f),
                std::make_unique<juce::AudioParameterFloat> (id ("modPhaseDeg"), "Mod Phase", Range { 0.0f, 360.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("centerFreq"), "Center Freq", Range { 50.0f, 15000.0f, 0.1f, 0.3f }, 400.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("spread"), "Spread", percent, 35.0f),
                std::make_unique<juce::AudioParameterInt> (id ("notches"), "Notches", 1, 42, 4),
                std::make_unique<juce::AudioParameterFloat> (id ("flangerTime"), "Flanger Time", Range { 0.1f, 20.0f, 0.01f, 0.5f }, 2.5f),
                std::make_unique<juce::AudioParameterFloat> (id ("doublerTime"), "Doubler Time", Range { 5.0f, 150.0f, 0.1f, 0.5f }, 80.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("feedback"), "Feedback", percent, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("warmth"), "Warmth", percent, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("dryWet"), "Dry/Wet", percent, 100.0f),
                std::make_unique<juce::AudioParameterBool> (id ("invertWet"), "Invert Wet", false),
                std::make_unique<juce::AudioParameterFloat> (id ("safeBassFreq"), "Safe Bass", Range { 0.0f, 3000.0f, 0.1f, 0.5f }, 0.0f),
                std::make_unique<juce::AudioParameterChoice> (id ("stageOrder"), "Stage Order",
                    juce::StringArray { "1st (legacy)", "2nd (resonant)" }, 0),
                std::make_unique<juce::AudioParameterFloat> (id ("stageQ"), "Stage Q", Range { 0.5f, 15.0f, 0.01f, 0.5f }, 0.7071f));
}

void bindPhaserFlanger (PhaserFlanger& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // The local IDs must match those added by addPhaserFlangerParameters under the same prefix.
    const auto find = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    module.modeParameter = find ("mode");
    module.amountParameter = find ("amount");
    module.modFreqParameter = find ("modFreq");
    module.modPhaseDegParameter = find ("modPhaseDeg");
    module.centerFreqParameter = find ("centerFreq");
    module.spreadParameter = find ("spread");
    module.notchesParameter = find ("notches");
    module.flangerTimeParameter = find ("flangerTime");
    module.doublerTimeParameter = find ("doublerTime");
    module.feedbackParameter = find ("feedback");
    module.warmthParameter = find ("warmth");
    module.dryWetParameter = find ("dryWet");
    module.invertWetParameter = find ("invertWet");
    module.safeBassFreqParameter = find ("safeBassFreq");
    module.stageOrderParameter = find ("stageOrder");
    module.stageQParameter = find ("stageQ");
}
} // namespace qfn::dsp
