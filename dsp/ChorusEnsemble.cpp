/*
 * A chorus, ensemble and vibrato effect: bindChorusEnsemble points the module at the raw values of
 * the parameters that addChorusEnsembleParameters creates, and each block first rereads them
 * through updateParameters. process runs the oversampler, which hands working-rate slices to
 * processAtWorkingRate. That method writes the input into fractional delay lines, reads them with
 * a Hermite reader at delays driven by LFOs, then folds, filters, saturates and blends the wet
 * signal. keepWarm keeps the lines and LFOs moving more cheaply when the effect's output is not
 * needed. prepare must run before processing; it sizes every line, LFO and filter at the working
 * rate and ends with reset.
 */
#include "dsp/ChorusEnsemble.h"

#include "dsp/FastMaths.h"
#include "dsp/HermiteLaneReader.h"
#include "dsp/LfoRun.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
    constexpr double centreDelayAutoMs = 7.0;     // chorus with "Delay Auto", and every ensemble tap
    constexpr double chorusSwingMs = 3.0;         // +-3 ms tap swing at full amount
    constexpr double vibratoCentreMs = 5.0;
    constexpr double vibratoSwingMs = 4.0;        // +-4 ms at full amount
    // At a working rate of 88200 Hz this gives lines of 88200 x 0.038 = 3351.6 samples, more than
    // the longest delay used: 20 ms of manual delay plus 3 ms of swing.
    constexpr double lineLengthMs = 19.0 * 2.0;   // 38 ms of storage: room for 20 ms plus the swing, twice over
    constexpr float feedbackScale = 0.85f;        // loop gain at most 0.95 x 0.85 = 0.8075
    constexpr float feedbackLimit = 2.0f;         // the fed-back term is held within +-2 per sample
    constexpr float singleTapGain = 0.629f;       // fold weight of one tap per side
    // With three taps each side sums two taps at this weight, so each side's total weight stays at
    // singleTapGain.
    constexpr float ensembleTapGain = 0.3145f;    // half of it when two taps share a side
    constexpr float dryMidInWet = 0.541f;         // part of the dry mid carried in the wet signal
    constexpr float highPassQ = 0.7071f;
    constexpr float maxDesignRatio = 0.49f;       // filter designs stay below 0.49 x the working rate
    constexpr int triangleShape = 1, sineShape = 0, wanderShape = 5;

    float clamp01 (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }
} // namespace

ChorusEnsemble::ChorusEnsemble() = default;
ChorusEnsemble::~ChorusEnsemble() = default;

void ChorusEnsemble::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec);
    sampleRate = safe.sampleRate;
    // Every later rate is the working rate, the host rate times the oversampler's factor, because
    // all processing happens inside the oversampler.
    oversampler.prepare (oversamplingEnabled ? 1 : 0, (int) spec.numChannels, (int) safe.maximumBlockSize);

    const auto workingRate = sampleRate * (double) oversampler.getFactor();
    const auto longestDelay = (float) (workingRate * lineLengthMs * 0.001);

    for (auto* lines : { &leftLines, &rightLines })
        for (auto& line : *lines)
            line.prepare (workingRate, longestDelay);

    for (auto* lfos : { &leftLfos, &rightLfos })
        for (auto& lfo : *lfos)
            lfo.prepare (workingRate);

    for (auto* filter : { &highPassLeft, &highPassRight })
    {
        filter->prepare (workingRate);
        filter->setMode (StateVariableFilter::highPass);
        // A default 200 Hz design; updateParameters replaces it only while the high-pass is
        // enabled.
        filter->setFrequencyAndQ (200.0f, highPassQ);
    }

    reset();
}

void ChorusEnsemble::reset()
{
    for (auto* lines : { &leftLines, &rightLines })
        for (auto& line : *lines)
            line.clear (true);

    for (auto* lfos : { &leftLfos, &rightLfos })
        for (auto& lfo : *lfos)
            lfo.reset (0.0);

    highPassLeft.clearState();
    highPassRight.clearState();
    lastWetLeft = lastWetRight = 0.0f;

    oversampler.reset();

    // These values never equal a mode index, a tap count of 1 or more, or an offset in 0..180. The
    // next updateParameters therefore always realigns the LFO phases after a reset.
    alignedMode = alignedTapCount = -1;
    alignedOffsetDeg = -1.0f;
}

void ChorusEnsemble::updateParameters() noexcept
{
    const auto modeIndex = toIndex (readParameter (modeParameter, 0.0f));
    // Any other index, including one out of range, falls back to chorus.
    mode = (modeIndex == ensembleMode || modeIndex == vibratoMode) ? modeIndex : chorusMode;
    rateHz = readParameter (rateParameter, 1.5f);
    // Percent to a fraction: an amount of 50 gives a depth of 0.5.
    depth = clamp01 (readParameter (amountParameter, 50.0f) * 0.01f);
    hpEnabled = isOn (readParameter (hpEnableParameter, 0.0f));
    hpFrequency = readParameter (hpFreqParameter, 200.0f);
    outputGain = decibelsToGain (readParameter (outputParameter, 0.0f));
    warmth = clamp01 (readParameter (warmthParameter, 0.0f) * 0.01f);
    mix = clamp01 (readParameter (dryWetParameter, 50.0f) * 0.01f);
    widthPercent = readParameter (widthParameter, 100.0f);
    feedback = juce::jlimit (0.0f, 0.95f, readParameter (feedbackParameter, 0.0f) * 0.01f);
    feedbackInvert = isOn (readParameter (fbInvertParameter, 0.0f));
    delayAuto = readParameter (delayAutoParameter, 1.0f) >= 0.5f;
    delayMs = readParameter (delayMsParameter, 6.0f);
    // A choice index of 0 gives 1 tap and 1 gives 2; the users clamp it to 1..2 again.
    tapCount = toIndex (readParameter (tapCountParameter, 1.0f)) + 1; // choice index 0 = "1 Tap"
    offsetDeg = readParameter (offsetDegParameter, 180.0f);
    shape = clamp01 (readParameter (shapeParameter, 0.0f) * 0.01f);

    const auto rate = std::max (0.0f, rateHz);
    // All three voices get the rate and shape, even ones the current mode leaves idle, so a voice
    // that a later mode or tap count brings in is already set up.
    for (int j = 0; j < numVoices; ++j)
    {
        // Vibrato: one periodic shape for all. Chorus and ensemble: tap 0 periodic, the others wander.
        const auto voiceShape = mode == vibratoMode ? (shape >= 0.5f ? triangleShape : sineShape)
                                                    : (j == 0 ? sineShape : wanderShape);
        for (auto* lfo : { &leftLfos[(size_t) j], &rightLfos[(size_t) j] })
        {
            lfo->setRate (rate);
            lfo->shape = voiceShape;
        }
    }

    // Phases are set only when the mode or tap count changes, or the offset changes in vibrato.
    // Otherwise the LFOs run on freely across blocks without jumps.
    const auto needsAlignment = mode != alignedMode || tapCount != alignedTapCount
                                || (mode == vibratoMode && offsetDeg != alignedOffsetDeg);
    if (needsAlignment)
    {
        if (mode == ensembleMode)
        {
            // Phases 0, 1/3 and 2/3. Only the left LFOs matter here, since chorus and ensemble
            // read only those.
            for (int j = 0; j < numVoices; ++j)
                leftLfos[(size_t) j].setPhase ((float) j / 3.0f); // taps a third of a cycle apart
        }
        else if (mode == vibratoMode)
        {
            leftLfos[0].setPhase (0.0f);
            // The default offset of 180 degrees puts the right LFO half a cycle behind the left.
            rightLfos[0].setPhase (offsetDeg / 360.0f);
        }
        else
        {
            leftLfos[0].setPhase (0.0f);
            if (juce::jlimit (1, 2, tapCount) == 2)
                leftLfos[1].setPhase (0.5f);
        }

        alignedTapCount = tapCount;
        alignedOffsetDeg = offsetDeg;
        alignedMode = mode;
    }

    if (hpEnabled)
    {
        for (auto* filter : { &highPassLeft, &highPassRight })
        {
            // The filter's own rate sets the limit: at 88200 Hz the cap is 0.49 x 88200 = 43218
            // Hz.
            const auto highest = maxDesignRatio * (float) filter->getSampleRate();
            filter->setFrequencyAndQ (std::min (hpFrequency, highest), highPassQ);
        }
    }
}

void ChorusEnsemble::process (juce::AudioBuffer<float>& buffer)
{
    // Runs before the empty-buffer check, so the parameters stay current even when there is
    // nothing to process.
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    const auto workingRate = sampleRate * (double) oversampler.getFactor();
    oversampler.processInSlices (buffer, 2, [this, workingRate] (juce::dsp::AudioBlock<float> block)
                                 { processAtWorkingRate (block, workingRate); });
}

void ChorusEnsemble::keepWarm (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    // Vibrato writes each channel into its own line, and feedback makes the line input depend on
    // the wet output. The cheap path below reproduces neither, so those cases take the full path.
    const auto inFull = mode == vibratoMode || feedback != 0.0f;
    const auto workingRate = sampleRate * (double) oversampler.getFactor();
    oversampler.processInSlices (buffer, 2, [this, inFull, workingRate] (juce::dsp::AudioBlock<float> block)
    {
        if (inFull)
            processAtWorkingRate (block, workingRate);
        else
            keepWarmAtWorkingRate (block);
    });
}

// Writes the mid into the same lines that chorus and ensemble without feedback would use, where
// the fed-back term is zero, and ticks their LFOs. The output is only the dry input times the
// output gain.
void ChorusEnsemble::keepWarmAtWorkingRate (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    auto* left = block.getChannelPointer (0);
    auto* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;
    const auto taps = mode == ensembleMode ? numVoices : juce::jlimit (1, 2, tapCount);

    for (int n = 0; n < numSamples; ++n)
    {
        const auto xL = left[n];
        const auto xR = right != nullptr ? right[n] : xL;
        const auto mid = (xL + xR) * 0.5f; // without feedback the lines take the mid alone

        for (int j = 0; j < taps; ++j)
        {
            leftLines[(size_t) j].write (mid);
            leftLfos[(size_t) j].tick();
        }

        left[n] = xL * outputGain;
        if (right != nullptr)
            right[n] = xR * outputGain;
    }
}

// Delays in samples are the LFO value times swing plus centre. For example, a depth of 0.5 at
// 88200 Hz gives a swing of 0.5 x 88200 x 0.003 = 132.3 and an automatic centre of 617.4, so an
// LFO value of 1 reads 749.7 samples back.
void ChorusEnsemble::processAtWorkingRate (juce::dsp::AudioBlock<float> block, double workingRate) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    auto* left = block.getChannelPointer (0);
    auto* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    int taps = 1;
    float swing = 0.0f, centre = 0.0f, loopGain = 0.0f; // swing and centre in samples at the working rate

    if (mode == vibratoMode)
    {
        swing = (float) ((double) depth * workingRate * vibratoSwingMs * 0.001);
        centre = (float) (workingRate * vibratoCentreMs * 0.001);
    }
    else
    {
        taps = mode == ensembleMode ? numVoices : juce::jlimit (1, 2, tapCount);
        swing = (float) ((double) depth * workingRate * chorusSwingMs * 0.001);
        // A manual delay applies only in chorus with Delay Auto off; ensemble always centres on 7
        // ms.
        centre = (mode == chorusMode && ! delayAuto) ? (float) ((double) delayMs * workingRate * 0.001)
                                                      : (float) (workingRate * centreDelayAutoMs * 0.001);
        // For example, feedback of 0.5 with invert on gives 0.5 x 0.85 x -1 = -0.425.
        loopGain = feedback * feedbackScale * (feedbackInvert ? -1.0f : 1.0f);
    }

    // A width of 100% gives 1, which leaves the side signal as it is; 0 makes the wet signal mono.
    const auto width = juce::jlimit (0.0f, 2.0f, widthPercent * 0.01f);
    // Vibrato is always fully wet, whatever the mix setting.
    const auto wetShare = mode == vibratoMode ? 1.0f : mix;
    const auto warmthDrive = 4.0f * warmth + 1.0f;

    // Vibrato reads line 0 of each side with its own LFO; chorus and ensemble read the left lines.
    const auto vibrato = mode == vibratoMode;
    // Unused voice slots hold null; vibrato's second slot is the right line instead of a second
    // tap.
    const FractionalDelayLine* const lines[numVoices] {
        &leftLines[0],
        vibrato ? &rightLines[0] : (taps > 1 ? &leftLines[1] : nullptr),
        ! vibrato && taps > 2 ? &leftLines[2] : nullptr
    };
    const HermiteLaneReader<numVoices> tapReader (lines);
    Lfo* const lfos[numVoices] { &leftLfos[0], vibrato ? &rightLfos[0] : &leftLfos[1], &leftLfos[2] };
    // Only the first numLfos entries of lfos are started each run; the other voices keep an LFO
    // value of 0.
    const auto numLfos = vibrato ? 2 : taps;

    LfoRun modulation[numVoices];

    // Two passes over each run of samples: the taps, whose writes and feedback go sample by sample,
    // then the high-pass, the warmth and the blend of the run's wet signal.
    constexpr int runLength = LfoRun::maxLength;
    float wetLeft[runLength], wetRight[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto count = std::min (runLength, numSamples - start);
        for (int j = 0; j < numLfos; ++j)
            modulation[j].start (*lfos[j], count);

        for (int i = 0; i < count; ++i)
        {
            float f[numVoices] {}; // a voice without an LFO stays at 0
            for (int j = 0; j < numLfos; ++j)
                f[j] = modulation[j].valueAt (i);
            // Delays are floored at 0. For example, a manual delay of 1 ms at 44100 Hz gives a
            // centre of 44.1, and with full depth the swing is 132.3, so an LFO value of -1 would
            // give -88.2 without the floor.
            const auto tapDelays = maxLanes (broadcast (0.0f), Float4 { f[0], f[1], f[2], 0.0f } * swing + centre);

            const auto xL = left[start + i];
            const auto xR = right != nullptr ? right[start + i] : xL;
            float wetL, wetR;

            if (vibrato)
            {
                // Each sample is written before the taps are read within the same step.
                leftLines[0].write (xL);
                rightLines[0].write (xR);
                const auto wet = tapReader.read (tapDelays);
                wetL = wet[0];
                wetR = wet[1];
            }
            else
            {
                const auto mid = (xL + xR) * 0.5f;
                // The feedback comes from the previous sample's wet pair. Because lastWet is
                // stored before the high-pass and warmth, the loop contains neither of them.
                const auto fedBack = juce::jlimit (-feedbackLimit, feedbackLimit, (lastWetLeft + lastWetRight) * 0.5f * loopGain);
                const auto s = mid + fedBack;

                for (int j = 0; j < taps; ++j)
                    leftLines[(size_t) j].write (s);
                const auto tap = tapReader.read (tapDelays);

                float a, b;
                if (taps == 1)
                    a = b = singleTapGain * tap[0];
                else if (taps == 2)
                    a = singleTapGain * tap[0], b = singleTapGain * tap[1];
                else
                    a = ensembleTapGain * (tap[0] + tap[1]), b = ensembleTapGain * (tap[0] + tap[2]);

                a += dryMidInWet * mid;
                b += dryMidInWet * mid;

                const auto m = (a + b) * 0.5f;
                // A mid/side scale: a width of 0 sends m to both sides, and 2 doubles their
                // difference.
                const auto side = (a - b) * 0.5f * width;
                wetL = m + side;
                wetR = m - side;
            }

            // Stored in the run buffers for the second pass and kept as the next sample's feedback
            // source.
            lastWetLeft = wetLeft[i] = wetL;
            lastWetRight = wetRight[i] = wetR;
        }

        if (hpEnabled)
        {
            // The paired routine is used only while neither filter is smoothing; otherwise each
            // filter runs its own block.
            if (! highPassLeft.isSmoothing() && ! highPassRight.isSmoothing())
            {
                StateVariableFilter::processModeBlockPair (highPassLeft, wetLeft, highPassRight, wetRight, count);
            }
            else
            {
                highPassLeft.processBlock (wetLeft, count);
                highPassRight.processBlock (wetRight, count);
            }
        }

        if (warmth > 0.0f)
        {
            // tanh(k x) / k: unity slope at 0, bounded by 1/k; four samples at a time
            const auto warm = [warmthDrive] (auto x) { return fastTanh (warmthDrive * x) / warmthDrive; };
            forEachSampleOf (wetLeft, count, warm);
            forEachSampleOf (wetRight, count, warm);
        }

        // The buffer still holds the dry input at this point, because only this loop overwrites
        // it, so rereading it gives the original samples for the blend.
        for (int i = 0; i < count; ++i)
        {
            const auto n = start + i;
            const auto xL = left[n];
            const auto xR = right != nullptr ? right[n] : xL;
            left[n] = (wetShare * wetLeft[i] + (1.0f - wetShare) * xL) * outputGain;
            if (right != nullptr)
                right[n] = (wetShare * wetRight[i] + (1.0f - wetShare) * xR) * outputGain;
        }
    }
}

void addChorusEnsembleParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Range = juce::NormalisableRange<float>;
    // Each ID is the prefix plus the local name, at version 1; bindChorusEnsemble looks the same
    // names up under the same prefix.
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };
    const auto percent = Range { 0.0f, 100.0f, 0.1f, 1.0f };

    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("mode"), "Mode", juce::StringArray { "Chorus", "Ensemble", "Vibrato" }, 0),
                std::make_unique<juce::AudioParameterFloat> (id ("rate"), "Rate", Range { 0.01f, 20.0f, 0.001f, 0.3f }, 0.9f),
                std::make_unique<juce::AudioParameterFloat> (id ("amount"), "Amount", percent, 50.0f),
                std::make_unique<juce::AudioParameterBool> (id ("hpEnable"), "HP On", false),
                std::make_unique<juce::AudioParameterFloat> (id ("hpFreq"), "HP Freq", Range { 20.0f, 2000.0f, 0.1f, 0.3f }, 50.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("output"), "Output", Range { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("warmth"), "Warmth", percent, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("dryWet"), "Dry/Wet", percent, 50.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("width"), "Width", Range { 0.0f, 200.0f, 0.1f, 1.0f }, 100.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("feedback"), "Feedback", percent, 0.0f),
                std::make_unique<juce::AudioParameterBool> (id ("fbInvert"), "FB Invert", false),
                std::make_unique<juce::AudioParameterBool> (id ("delayAuto"), "Delay Auto", false),
                std::make_unique<juce::AudioParameterFloat> (id ("delayMs"), "Delay Time", Range { 1.0f, 20.0f, 0.01f, 0.5f }, 20.0f),
                std::make_unique<juce::AudioParameterChoice> (id ("tapCount"), "Tap Count", juce::StringArray { "1 Tap", "2 Taps" }, 1),
                std::make_unique<juce::AudioParameterFloat> (id ("offsetDeg"), "Offset", Range { 0.0f, 180.0f, 0.1f, 1.0f }, 180.0f),
                std::make_unique<juce::AudioParameterFloat> (id ("shape"), "Shape", percent, 0.0f));
}

void bindChorusEnsemble (ChorusEnsemble& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // The names must match those added by addChorusEnsembleParameters, or the lookup finds no
    // parameter.
    const auto find = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    module.modeParameter = find ("mode");
    module.rateParameter = find ("rate");
    module.amountParameter = find ("amount");
    module.hpEnableParameter = find ("hpEnable");
    module.hpFreqParameter = find ("hpFreq");
    module.outputParameter = find ("output");
    module.warmthParameter = find ("warmth");
    module.dryWetParameter = find ("dryWet");
    module.widthParameter = find ("width");
    module.feedbackParameter = find ("feedback");
    module.fbInvertParameter = find ("fbInvert");
    module.delayAutoParameter = find ("delayAuto");
    module.delayMsParameter = find ("delayMs");
    module.tapCountParameter = find ("tapCount");
    module.offsetDegParameter = find ("offsetDeg");
    module.shapeParameter = find ("shape");
}
} // namespace qfn::dsp
