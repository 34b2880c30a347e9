/*
 * Declares the fourteen prefixed parameters of a stereo utility stage, binds a Utility to them and
 * processes mono or stereo buffers. Each process() call retargets the gain, width, mid/side,
 * balance and crossover ramps from the parameters and reads the switches once. The buffer is then
 * handled in slices: each steps the crossover frequency and applies polarity, DC blocking, channel
 * routing, width or mid/side, mono, balance and gain. On two channels, it then folds the bass
 * below the crossover to mono. prepare() must run before process(), since the bass mono step
 * copies into the work buffer that prepare() sizes.
 */
#include "dsp/Utility.h"

#include "dsp/ModuleSupport.h"

#include <type_traits>

namespace qfn::dsp
{
namespace
{
constexpr double rampSeconds = 0.02;         // gain, width, mid/side and balance glides
constexpr double bassRampSeconds = 0.05;     // crossover frequency glide
constexpr float bassRedesignStepHz = 0.5f;   // smaller movements of the crossover are not worth a redesign
constexpr float silenceFloorDb = -100.0f;    // at or below: gain factor 0
constexpr double dcCornerHz = 5.0;
constexpr float defaultBassFreqHz = 120.0f;
constexpr double maxDesignFraction = 0.49;   // design frequencies stay below this fraction of the rate

// Indices of the channelMode choice, in the order of its items: Stereo, Left, Right, Swap.
enum ChannelMode
{
    stereo = 0,
    leftOnly = 1,
    rightOnly = 2,
    swapped = 3
};

// Keeps a crossover frequency between 1 Hz and 0.49 of the rate: at 48000 Hz the top is 23520 Hz,
// so the 50..500 Hz parameter passes unchanged.
float limitedCrossoverHz (float hz, double rate) noexcept
{
    return juce::jlimit (1.0f, (float) (maxDesignFraction * rate), hz);
}
} // namespace

// Every ID is the prefix plus a local name at version 1; bindUtility() must receive the same
// prefix to find them. The crossover range's skew of 0.4 gives more of the control's travel to its
// low frequencies.
void addUtilityParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<Bool> (id ("phaseL"), "Phase L", false),
                std::make_unique<Bool> (id ("phaseR"), "Phase R", false),
                std::make_unique<juce::AudioParameterChoice> (id ("channelMode"), "Channel Mode",
                                                              juce::StringArray { "Stereo", "Left", "Right", "Swap" }, 0),
                std::make_unique<Float> (id ("width"), "Width", Range { 0.0f, 400.0f, 0.1f, 1.0f }, 100.0f),
                std::make_unique<Bool> (id ("midSideMode"), "Mid/Side Mode", false),
                std::make_unique<Float> (id ("midSide"), "Mid/Side", Range { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Bool> (id ("mono"), "Mono", false),
                std::make_unique<Bool> (id ("bassMono"), "Bass Mono", false),
                std::make_unique<Float> (id ("bassMonoFreq"), "Bass Mono Freq", Range { 50.0f, 500.0f, 0.1f, 0.4f }, 120.0f),
                std::make_unique<Bool> (id ("bassMonoAudition"), "Bass Mono Audition", false),
                std::make_unique<Float> (id ("gain"), "Gain", Range { -100.0f, 35.0f, 0.01f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("balance"), "Balance", Range { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Bool> (id ("mute"), "Mute", false),
                std::make_unique<Bool> (id ("dc"), "DC", false));
}

void bindUtility (Utility& utility, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    // Keeps the raw atomic pointers, so the tree must outlive any processing that reads them.
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    utility.phaseL = raw ("phaseL");
    utility.phaseR = raw ("phaseR");
    utility.channelMode = raw ("channelMode");
    utility.width = raw ("width");
    utility.midSideMode = raw ("midSideMode");
    utility.midSide = raw ("midSide");
    utility.mono = raw ("mono");
    utility.bassMono = raw ("bassMono");
    utility.bassMonoFreq = raw ("bassMonoFreq");
    utility.bassMonoAudition = raw ("bassMonoAudition");
    utility.gainDb = raw ("gain");
    utility.balance = raw ("balance");
    utility.mute = raw ("mute");
    utility.dc = raw ("dc");
}

Utility::Utility()
{
    // Starting values match the parameter defaults (unity gain, width 1, mid/side 0, centre
    // balance, 120 Hz), so a first block with default parameters does not glide.
    outputGainRamp.setCurrentAndTargetValue (1.0f);
    widthRamp.setCurrentAndTargetValue (1.0f);
    midSideRamp.setCurrentAndTargetValue (0.0f);
    balanceRamp.setCurrentAndTargetValue (0.0f);
    bassFreqRamp.setCurrentAndTargetValue (defaultBassFreqHz);
}

void Utility::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A rate that is not positive would make the DC filter and the crossover unusable: run at 44.1 kHz instead.
    const auto safe = sanitisedSpec (spec);
    sampleRate = safe.sampleRate;
    maxBlockSize = (int) safe.maximumBlockSize;
    // A spec with zero channels means two; this count sizes the filters and the work buffer.
    numPreparedChannels = spec.numChannels > 0 ? (int) spec.numChannels : 2;

    const juce::dsp::ProcessSpec filterSpec { sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numPreparedChannels };
    bassLowPass.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    bassHighPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    bassLowPass.prepare (filterSpec);
    bassHighPass.prepare (filterSpec);
    const auto cutoffHz = limitedCrossoverHz (defaultBassFreqHz, sampleRate);
    bassLowPass.setCutoffFrequency (cutoffHz);
    bassHighPass.setCutoffFrequency (cutoffHz);

    // Resized only when its shape changes; applyBassMono() copies two channels of up to
    // maxBlockSize samples into it.
    if (workBuffer.getNumChannels() != numPreparedChannels || workBuffer.getNumSamples() != maxBlockSize)
        workBuffer.setSize (numPreparedChannels, maxBlockSize, false, false, true);
    workBuffer.clear();

    // Ramp lengths follow the rate: 0.02 s is 960 samples at 48 kHz, and the crossover's 0.05 s is
    // 2400.
    outputGainRamp.reset (sampleRate, rampSeconds);
    widthRamp.reset (sampleRate, rampSeconds);
    midSideRamp.reset (sampleRate, rampSeconds);
    balanceRamp.reset (sampleRate, rampSeconds);
    bassFreqRamp.reset (sampleRate, bassRampSeconds);

    // One-pole DC blocker y = x - x1 + a y1 with a = 1 - 2 pi fc / fs (corner fc = 5 Hz)
    dcCoefficient = 1.0f - (float) (juce::MathConstants<double>::twoPi * dcCornerHz / sampleRate);

    // Clears the filter and DC memories after the new design. The DC coefficient just set is about
    // 0.99935 at 48000 Hz (2π · 5 / 48000 ≈ 0.00065).
    reset();
}

// Leaves the ramps and the work buffer as they are; only the filter and DC memories return to
// zero.
void Utility::reset()
{
    bassLowPass.reset();
    bassHighPass.reset();
    dcInputL = dcInputR = dcOutputL = dcOutputR = 0.0f;
}

void Utility::updateRampTargets() noexcept
{
    const auto gain = readParameter (gainDb, 0.0f);
    // A gain at or below -100 dB becomes a factor of exactly 0.
    outputGainRamp.setTargetValue (gain > silenceFloorDb ? decibelsToGain (gain) : 0.0f);
    // Percent to factor: a width of 100 is 1 and 400 is 4; mid/side and balance map -100..100 to
    // -1..1.
    widthRamp.setTargetValue (readParameter (width, 100.0f) * 0.01f);
    midSideRamp.setTargetValue (readParameter (midSide, 0.0f) * 0.01f);
    balanceRamp.setTargetValue (readParameter (balance, 0.0f) * 0.01f);
    bassFreqRamp.setTargetValue (readParameter (bassMonoFreq, defaultBassFreqHz));
}

Utility::Switches Utility::readSwitches() const noexcept
{
    // Read once per block, so every slice of the block sees the same switch positions.
    Switches s;
    s.dc = isOn (readParameter (dc, 0.0f));
    s.phaseL = isOn (readParameter (phaseL, 0.0f));
    s.phaseR = isOn (readParameter (phaseR, 0.0f));
    s.midSideMode = isOn (readParameter (midSideMode, 0.0f));
    s.mono = isOn (readParameter (mono, 0.0f));
    s.bassMono = isOn (readParameter (bassMono, 0.0f));
    s.bassMonoAudition = isOn (readParameter (bassMonoAudition, 0.0f));
    s.channelMode = toIndex (readParameter (channelMode, 0.0f));
    return s;
}

void Utility::process (juce::AudioBuffer<float>& buffer)
{
    // Targets are updated even while muted, but the ramps do not advance then, so after unmuting
    // they glide on from where they stopped.
    updateRampTargets();

    if (isOn (readParameter (mute, 0.0f)))
    {
        // Silence without advancing any ramp; a buffer already marked clear is not written at all.
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    const auto switches = readSwitches();
    // Slices bounded by maxBlockSize keep each one within the work buffer that applyBassMono()
    // copies into.
    forEachSlice (buffer, maxBlockSize, [&] (juce::AudioBuffer<float>& slice) { processSlice (slice, switches); });
}

void Utility::followBassFrequency (int numSamples) noexcept
{
    // Advances the crossover ramp by the whole slice and redesigns at most once per slice: a move
    // of 0.4 Hz since the last design keeps it, while 0.6 Hz redesigns both filters.
    const auto hz = bassFreqRamp.skip (numSamples);
    if (std::abs (hz - appliedBassFreq) > bassRedesignStepHz)
    {
        const auto cutoffHz = limitedCrossoverHz (hz, sampleRate);
        bassLowPass.setCutoffFrequency (cutoffHz);
        bassHighPass.setCutoffFrequency (cutoffHz);
        // Stores the unclamped frequency, so later comparisons stay in parameter terms even where
        // the clamp applied.
        appliedBassFreq = hz;
    }
}

void Utility::processSlice (juce::AudioBuffer<float>& buffer, const Switches& switches) noexcept
{
    followBassFrequency (buffer.getNumSamples());

    // Never more channels than prepared, and never beyond the second.
    const auto numChannels = std::min ({ buffer.getNumChannels(), numPreparedChannels, 2 });
    applyImageAndGain (buffer, numChannels, switches);

    // Both channels are required; numChannels of 2 also implies two prepared channels, so
    // workBuffer has the two channels that applyBassMono() writes.
    if (switches.bassMono && numChannels == 2)
        applyBassMono (buffer, switches.bassMonoAudition);
}

void Utility::applyImageAndGain (juce::AudioBuffer<float>& buffer, int numChannels, const Switches& s) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // A moving ramp needs per-sample values, so only fully settled glides take the fast path.
    const auto anyRampMoving = outputGainRamp.isSmoothing() || widthRamp.isSmoothing() || midSideRamp.isSmoothing()
                            || balanceRamp.isSmoothing();
    // DC blocking carries state from sample to sample, and routing, mid/side and mono change the
    // arithmetic, so each of them forces the general loop.
    const auto plainStereo = right != nullptr && ! (s.dc || s.channelMode != stereo || s.midSideMode || s.mono);

    if (plainStereo && ! anyRampMoving)
    {
        // Constant factors: the same arithmetic as the per-sample path, in a loop the compiler can
        // vectorise; the polarity switches pick one of four copies of it, so no sample tests them.
        const auto w = widthRamp.getTargetValue();
        const auto b = balanceRamp.getTargetValue();
        const auto a = outputGainRamp.getTargetValue();
        // Balance 0.5 gives leftFactor 0.5 and rightFactor 1; -0.5 gives 1 and 0.5.
        const auto leftFactor = b > 0.0f ? 1.0f - b : 1.0f;
        const auto rightFactor = b < 0.0f ? 1.0f + b : 1.0f;
        const auto run = [&] (auto invertLeft, auto invertRight) noexcept
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto inL = invertLeft ? -left[i] : left[i];
                const auto inR = invertRight ? -right[i] : right[i];
                const auto mid = (inL + inR) * 0.5f;
                const auto side = (inL - inR) * 0.5f * w;
                const auto l = mid + side, r = mid - side;
                left[i] = a * (leftFactor * l);
                right[i] = a * (rightFactor * r);
            }
        };
        using Yes = std::true_type;
        using No = std::false_type;
        // Each true_type/false_type pair instantiates its own copy of run, so the inversion is
        // fixed at compile time.
        if (s.phaseL)
            s.phaseR ? run (Yes {}, Yes {}) : run (Yes {}, No {});
        else
            s.phaseR ? run (No {}, Yes {}) : run (No {}, No {});
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto l = left[i];
        auto r = right != nullptr ? right[i] : l; // one channel: the right input is a copy of the left

        if (s.phaseL)
            l = -l;
        if (s.phaseR)
            r = -r;

        // One-pole DC blocker per channel; with one channel, the right state still updates from
        // the copied left sample but is never written out.
        if (s.dc)
        {
            const auto yl = (l - dcInputL) + dcCoefficient * dcOutputL;
            dcInputL = l;
            dcOutputL = yl;
            const auto yr = (r - dcInputR) + dcCoefficient * dcOutputR;
            dcInputR = r;
            dcOutputR = yr;
            l = yl;
            r = yr;
        }

        // Routing comes after DC blocking, so each blocker has seen its own input channel before
        // Left, Right or Swap rearrange the pair.
        switch (s.channelMode)
        {
            case leftOnly:  r = l; break;
            case rightOnly: l = r; break;
            case swapped:   std::swap (l, r); break;
            default:        break;
        }

        float mid, side;
        if (s.midSideMode)
        {
            // Positive amounts fade the mid out, negative ones the side.
            const auto amount = midSideRamp.getNextValue();
            const auto midGain = amount > 0.0f ? 1.0f - amount : 1.0f;
            const auto sideGain = amount < 0.0f ? 1.0f + amount : 1.0f;
            mid = (l + r) * 0.5f * midGain;
            side = (l - r) * 0.5f * sideGain;
            // The unused width ramp still advances a step, so both ramps move with the samples
            // whichever mode is on, and a change of mode does not resume a stalled glide.
            widthRamp.getNextValue();
        }
        else
        {
            const auto w = widthRamp.getNextValue();
            mid = (l + r) * 0.5f;
            side = (l - r) * 0.5f * w;
            midSideRamp.getNextValue();
        }
        l = mid + side;
        r = mid - side;

        // The average of mid + side and mid - side is the mid, so mono discards the side and with
        // it any width setting.
        if (s.mono)
            l = r = (l + r) * 0.5f;

        // Linear balance law: the far side is attenuated, the near side never raised.
        const auto b = balanceRamp.getNextValue();
        const auto leftFactor = b > 0.0f ? 1.0f - b : 1.0f;
        const auto rightFactor = b < 0.0f ? 1.0f + b : 1.0f;
        const auto a = outputGainRamp.getNextValue();

        left[i] = a * (leftFactor * l);
        if (right != nullptr)
            right[i] = a * (rightFactor * r);
    }
}

void Utility::applyBassMono (juce::AudioBuffer<float>& buffer, bool audition) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // Copies both channels so that the low band can be filtered in workBuffer while the high band
    // is filtered in place.
    for (int ch = 0; ch < 2; ++ch)
        workBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* low = workBuffer.getWritePointer (ch);
        auto* high = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            low[i] = bassLowPass.processSample (ch, low[i]);
            high[i] = bassHighPass.processSample (ch, high[i]);
        }
    }
    // Flushes tiny filter states to zero once per slice.
    bassLowPass.snapToZero();
    bassHighPass.snapToZero();

    const auto* lowLeft = workBuffer.getReadPointer (0);
    const auto* lowRight = workBuffer.getReadPointer (1);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        // Averaging the two low bands gives one bass for both sides: low bands of 0.4 and -0.2
        // give 0.1 on each channel, removing the stereo difference below the crossover.
        const auto monoBass = (lowLeft[i] + lowRight[i]) * 0.5f;
        if (audition)
        {
            // Audition replaces the output with the mono bass alone, dropping the high band.
            left[i] = right[i] = monoBass;
        }
        else
        {
            // Otherwise the high band plus the shared bass recombines the signal with its low end
            // in mono.
            left[i] += monoBass;
            right[i] += monoBass;
        }
    }
}
} // namespace qfn::dsp
