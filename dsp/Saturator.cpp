#include "dsp/Saturator.h"

#include "dsp/ModuleSupport.h"
#include "dsp/RingCopy.h"
#include "processor/StateVariableFilter.h"
#include "dsp/FastMaths.h"

#include <algorithm>
#include <type_traits>

namespace qfn::dsp
{
namespace
{
constexpr double rampSeconds = 0.02;
constexpr int maxOrder = 4;
constexpr float dcCutoffHz = 5.0f;

// Single-precision constants one step below the floats nearest pi/2 and pi, and 2/pi.
constexpr float halfPi = 1.57079625f;
constexpr float pi = 3.1415925f;
constexpr float twoOverPi = 0.63661975f;
constexpr float oneThird = 0.33333334f;

constexpr float colourDbPerUnit = 0.24f; // amounts of +-100 give +-24 dB

float amplitudeForDb (float decibels) noexcept { return std::pow (10.0f, decibels / 40.0f); } // A, with A^2 the gain
} // namespace

void addSaturatorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };
    const auto percent = [&] (const char* localId, const char* name, float defaultValue)
    { return std::make_unique<Float> (id (localId), name, Range { 0.0f, 100.0f, 0.1f, 1.0f }, defaultValue); };

    layout.add (std::make_unique<Float> (id ("drive"), "Drive", Range { 0.0f, 36.0f, 0.01f, 1.0f }, 0.0f),
                std::make_unique<Choice> (id ("curve"), "Curve",
                                          juce::StringArray { "Analog Clip", "Soft Sine", "Medium", "Hard", "Sinoid Fold",
                                                              "Digital Clip", "Waveshaper", "Bass Shaper" },
                                          1),
                std::make_unique<Float> (id ("output"), "Output", Range { -36.0f, 24.0f, 0.01f, 1.0f }, 0.0f),
                percent ("dryWet", "Dry/Wet", 100.0f),
                std::make_unique<Choice> (id ("postClip"), "Post Clip", juce::StringArray { "No Clip", "Soft Clip", "Hard Clip" }, 0),
                std::make_unique<juce::AudioParameterBool> (id ("colorOn"), "Color", false),
                std::make_unique<Float> (id ("amtLo"), "Amt Lo", Range { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("amtHi"), "Amt Hi", Range { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("colorFreq"), "Frequency", Range { 30.0f, 16000.0f, 0.1f, 0.4f }, 1000.0f),
                percent ("colorWidth", "Width", 30.0f),
                std::make_unique<Float> (id ("bassThresh"), "Bass Threshold", Range { -50.0f, 0.0f, 0.01f, 1.0f }, -6.0f),
                percent ("wsDrive", "WS Drive", 100.0f),
                percent ("wsCurve", "WS Curve", 5.0f),
                percent ("wsDepth", "WS Depth", 0.0f),
                percent ("wsLinear", "WS Linear", 50.0f),
                percent ("wsDamp", "WS Damp", 0.0f),
                percent ("wsPeriod", "WS Period", 0.0f));
}

void bindSaturator (Saturator& saturator, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    saturator.drive = raw ("drive");
    saturator.curveChoice = raw ("curve");
    saturator.output = raw ("output");
    saturator.dryWet = raw ("dryWet");
    saturator.postClipChoice = raw ("postClip");
    saturator.colorOn = raw ("colorOn");
    saturator.amtLo = raw ("amtLo");
    saturator.amtHi = raw ("amtHi");
    saturator.colorFreq = raw ("colorFreq");
    saturator.colorWidth = raw ("colorWidth");
    saturator.bassThresh = raw ("bassThresh");
    saturator.wsDriveParam = raw ("wsDrive");
    saturator.wsCurveParam = raw ("wsCurve");
    saturator.wsDepthParam = raw ("wsDepth");
    saturator.wsLinearParam = raw ("wsLinear");
    saturator.wsDampParam = raw ("wsDamp");
    saturator.wsPeriodParam = raw ("wsPeriod");
}

Saturator::Saturator()
{
    driveRamp.setCurrentAndTargetValue (1.0f);
    outputRamp.setCurrentAndTargetValue (1.0f);
    mixRamp.setCurrentAndTargetValue (1.0f);
}

void Saturator::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto safe = sanitisedSpec (spec);
    sampleRate = safe.sampleRate;
    maxBlockSize = (int) safe.maximumBlockSize;
    numPreparedChannels = spec.numChannels > 0 ? (int) spec.numChannels : 2;

    oversampler.prepare (juce::jlimit (0, maxOrder, oversamplingOrder), numPreparedChannels, maxBlockSize);

    workingDry.setSize (std::min (numPreparedChannels, 2), maxBlockSize * oversampler.getFactor(), false, false, true);
    driveGains.assign ((size_t) (maxBlockSize * oversampler.getFactor()), 1.0f);
    outputGains.assign ((size_t) (maxBlockSize * oversampler.getFactor()), 1.0f);

    const auto workingRate = sampleRate * (double) oversampler.getFactor();
    for (auto* blocker : { &dcLeft, &dcRight })
    {
        blocker->cutoffHz = dcCutoffHz;
        blocker->prepare (workingRate);
    }

    for (auto* sections : { &emphasis, &deEmphasis })
    {
        (*sections)[0].mode = qfn::StateVariableFilter::lowShelf;
        (*sections)[1].mode = qfn::StateVariableFilter::bell;
        for (auto& section : *sections)
            section.prepare (workingRate);
    }

    driveRamp.reset (workingRate, rampSeconds);
    outputRamp.reset (workingRate, rampSeconds);
    mixRamp.reset (workingRate, rampSeconds);

    reset();
}

void Saturator::reset()
{
    dcLeft.reset();
    dcRight.reset();
    for (auto* sections : { &emphasis, &deEmphasis })
        for (auto& section : *sections)
            section.clearState();
    oversampler.reset();
}

void Saturator::updateParameters() noexcept
{
    const auto driveDb = readParameter (drive, 0.0f);
    driveRamp.setTargetValue (decibelsToGain (driveDb));
    outputRamp.setTargetValue (decibelsToGain (readParameter (output, 0.0f)));
    mixRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, readParameter (dryWet, 100.0f) * 0.01f));

    curve = toIndex (readParameter (curveChoice, (float) softSine));
    postClip = toIndex (readParameter (postClipChoice, 0.0f));
    colourOn = isOn (readParameter (colorOn, 0.0f));
    bassThreshold = decibelsToGain (readParameter (bassThresh, -6.0f));

    wsDrive = readParameter (wsDriveParam, 100.0f) * 0.01f;
    wsCurve = readParameter (wsCurveParam, 5.0f) * 0.01f;
    wsDepth = readParameter (wsDepthParam, 0.0f) * 0.01f;
    wsLinear = readParameter (wsLinearParam, 50.0f) * 0.01f;
    wsDamp = readParameter (wsDampParam, 0.0f) * 0.01f;
    wsPeriod = readParameter (wsPeriodParam, 0.0f) * 0.01f;

    // "Soft Sine" replaces the drive gain by two quadratic fits in the drive C (dB), which keep its level
    // roughly even: output factor 1.4299 .. 1.0038 and input factor 1.2837 .. 58.075 over 0..36 dB.
    const auto c = juce::jlimit (0.0f, 36.0f, driveDb);
    softSineOutput = juce::jlimit (0.1f, 4.0f, 1.4299f - 0.02779f * c + 0.0004432f * c * c);
    softSineInput = juce::jlimit (0.1f, 128.0f, 1.2837f - 0.1537f * c + 0.04809f * c * c);

    // Emphasis before the curve, the opposite after it. Q = 0.3 x 20^(1 - width): 6 at width 0, 0.3 at 100.
    // The sections limit the frequency to 0.49 x the working rate.
    const auto width = juce::jlimit (0.0f, 1.0f, readParameter (colorWidth, 30.0f) * 0.01f);
    const auto q = 0.3f * std::pow (20.0f, 1.0f - width);
    const auto frequencyHz = readParameter (colorFreq, 1000.0f);
    const auto lowDb = readParameter (amtLo, 0.0f) * colourDbPerUnit;
    const auto highDb = readParameter (amtHi, 0.0f) * colourDbPerUnit;
    const std::pair<StereoStateVariableFilter*, float> sections[] {
        { &emphasis[0], lowDb }, { &emphasis[1], highDb }, { &deEmphasis[0], -lowDb }, { &deEmphasis[1], -highDb }
    };
    for (const auto& [section, decibels] : sections)
    {
        section->frequency = frequencyHz;
        section->q = q;
        section->gain = amplitudeForDb (decibels);
        section->updateCoefficients();
    }
}

namespace
{
/** sin (x) held at +-1 beyond +-pi/2 (the float one step below). */
template <typename Float>
Float clampedSineOf (Float x) noexcept
{
    const Float sine = fastSin (x);
    return x > halfPi ? 1.0f : (x < -halfPi ? -1.0f : sine);
}
} // namespace

float Saturator::clampedSine (float x) noexcept { return clampedSineOf (x); }

float Saturator::shape (float x) const noexcept { return curveOf (curve, x); }

template <typename Float>
Float Saturator::curveOf (int curveIndex, Float x) const noexcept
{
    switch (curveIndex)
    {
        case analogClip:
            return clampedSineOf (x);
        case softSine:
            return softSineOutput * fastTanh (softSineInput * x);
        case medium:
        {
            // Cubic soft clip x - x^3/3 inside +-1, full scale outside: the curve steps from 2/3 to 1 at |x| = 1.
            const Float cubic = x - oneThird * x * x * x;
            return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : cubic);
        }
        case hard:
            return 0.6f * twoOverPi * fastAtan (8.0f * x) + 0.4f * fastTanh (8.0f * x);
        case sinoidFold:
            return fastSin (x);
        case digitalClip:
            return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
        case waveshaper:
        {
            // Inputs below the damping level t are scaled by t, which flattens the curve around zero.
            const auto t = 0.2f * wsDamp;
            const Float scaled = x / std::max (t, 0.000001f) * t * t;
            const Float damped = fastAbs (x) < t ? scaled : x;
            const Float folded = wsDepth * fastSin ((8.0f * wsPeriod + 1.0f) * damped * pi);
            return wsDrive * (folded + wsCurve * damped * damped * damped + wsLinear * damped) + (1.0f - wsDrive) * x;
        }
        case bassShaper:
        {
            // Linear up to the threshold k, then a quarter sine that reaches 1 at |x| = 1 (and turns down beyond).
            const auto k = juce::jlimit (0.001f, 0.999f, bassThreshold);
            const Float magnitude = fastAbs (x);
            const Float bent = k + (1.0f - k) * fastSin ((magnitude - k) / (1.0f - k) * halfPi);
            return magnitude <= k ? x : (x < 0.0f ? -bent : bent);
        }
        default:
            return x;
    }
}

void Saturator::shapeBlock (float* samples, int numSamples) const noexcept
{
    // One loop per curve, so the curve is chosen once per block and each loop runs four samples at a time.
    const auto apply = [&] (auto curveIndex)
    { forEachSampleOf (samples, numSamples, [&] (auto x) { return curveOf (curveIndex.value, x); }); };

    switch (curve)
    {
        case analogClip:  apply (std::integral_constant<int, analogClip>()); break;
        case softSine:    apply (std::integral_constant<int, softSine>()); break;
        case medium:      apply (std::integral_constant<int, medium>()); break;
        case hard:        apply (std::integral_constant<int, hard>()); break;
        case sinoidFold:  apply (std::integral_constant<int, sinoidFold>()); break;
        case digitalClip: apply (std::integral_constant<int, digitalClip>()); break;
        case waveshaper:  apply (std::integral_constant<int, waveshaper>()); break;
        case bassShaper:  apply (std::integral_constant<int, bassShaper>()); break;
        default:          break; // any other curve passes the signal
    }
}

void Saturator::outputBlock (float* samples, int numSamples) const noexcept
{
    const auto* gains = outputGains.data();
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= gains[i];

    if (postClip == 1)
        forEachSampleOf (samples, numSamples, [] (auto x) { return clampedSineOf (x); });
    else if (postClip == 2)
        forEachSampleOf (samples, numSamples, [] (auto x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); });
}

void Saturator::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    forEachSlice (buffer, maxBlockSize, [this] (juce::AudioBuffer<float>& slice) { processSlice (slice); });
}

void Saturator::processSlice (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = std::min ({ buffer.getNumChannels(), numPreparedChannels, 2 });
    oversampler.process (juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels),
                         [this] (juce::dsp::AudioBlock<float> working) { processWorkingBlock (working); });
}

void Saturator::keepWarm (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();

    const auto numChannels = std::min ({ buffer.getNumChannels(), numPreparedChannels, 2 });
    const auto numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    const auto factor = oversampler.getFactor();
    const auto workingSamples = numSamples * factor;
    driveRamp.skip (workingSamples);
    outputRamp.skip (workingSamples);
    mixRamp.skip (workingSamples);

    // One host sample spans `factor` working samples: the blocker's pole to that power decays by the
    // same amount per host sample.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& blocker = ch == 0 ? dcLeft : dcRight;
        auto pole = blocker.coefficient;
        for (int k = 1; k < factor; ++k)
            pole *= blocker.coefficient;

        const auto* in = buffer.getReadPointer (ch);
        auto x1 = blocker.x1, y1 = blocker.y1;
        for (int i = 0; i < numSamples; ++i)
        {
            y1 = pole * y1 + (in[i] - x1);
            x1 = in[i];
        }
        blocker.x1 = x1;
        blocker.y1 = y1;
    }

    // At a mix of 0, process() gives the input back through the oversampling filters (dry and wet
    // are blended at the working rate). Taking the block up and down with nothing done in between
    // leaves exactly that, and keeps the filters' states current for the moment the mix opens.
    if (oversampler.isActive())
        oversampler.processInSlices (buffer, numChannels, [] (juce::dsp::AudioBlock<float>) {});
}

namespace
{
/** A shelf or bell at A = 1 with no ramp running: its mixes are 1, 0, 0 (shelf) or 0 (bell), so its
    output is its input exactly. */
bool isTransparent (const StereoStateVariableFilter& section) noexcept
{
    return ! section.isSmoothing() && section.getAmplitude() == 1.0f;
}

/** The ramp's next numSamples values, as getNextValue() gives them one by one. */
void rampValues (LinearRamp& ramp, float* values, int numSamples) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (values, values + numSamples, ramp.getTargetValue());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        values[i] = ramp.getNextValue();
}

/** Moves the ramp on by numSamples steps of getNextValue(), with the same rounding. */
void advanceRamp (LinearRamp& ramp, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && ramp.isSmoothing(); ++i)
        ramp.getNextValue();
}

/** The blockers over both channels in place (right may be null), their states held in registers;
    one loop, so that the two recursions overlap. */
void runDcBlockers (DcBlocker& leftBlocker, DcBlocker& rightBlocker, float* left, float* right, int numSamples) noexcept
{
    const auto cl = leftBlocker.coefficient, cr = rightBlocker.coefficient;
    auto xl = leftBlocker.x1, yl = leftBlocker.y1;
    if (right == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = left[i];
            yl = cl * yl + (x - xl);
            xl = x;
            left[i] = yl;
        }
    }
    else
    {
        auto xr = rightBlocker.x1, yr = rightBlocker.y1;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto l = left[i], r = right[i];
            yl = cl * yl + (l - xl);
            yr = cr * yr + (r - xr);
            xl = l;
            xr = r;
            left[i] = yl;
            right[i] = yr;
        }
        rightBlocker.x1 = xr;
        rightBlocker.y1 = yr;
    }
    leftBlocker.x1 = xl;
    leftBlocker.y1 = yl;
}

/** Sample i of both channels (right may be null: the sections see the left sample twice) through
    count sections in series, in place. */
QFN_ALWAYS_INLINE void stepSections (StereoStateVariableFilter* sections, int count, float* left, float* right, int i) noexcept
{
    auto l = left[i], r = right != nullptr ? right[i] : l;
    for (int s = 0; s < count; ++s)
    {
        const auto out = sections[s].processPair (l, r);
        l = out.first;
        r = out.second;
    }
    left[i] = l;
    if (right != nullptr)
        right[i] = r;
}

// The emphasis of one stretch runs beside the de-emphasis of the stretch before it: the two
// recursions are independent, so the processor overlaps them.
constexpr int colourStretch = 32;
} // namespace

Saturator::ActiveSections Saturator::activeSections (std::array<StereoStateVariableFilter, 2>& sections) noexcept
{
    // A section at 0 dB rests: its integrators stay at 0, so that it starts from silence, not from a
    // long-gone signal, once its amount moves.
    const bool active[] { ! isTransparent (sections[0]), ! isTransparent (sections[1]) };
    for (int s = 0; s < 2; ++s)
        if (! active[s])
            sections[(size_t) s].clearState();

    return { sections.data() + (active[0] ? 0 : 1), (active[0] ? 1 : 0) + (active[1] ? 1 : 0) };
}

void Saturator::driveAndShape (float* left, float* right, int start, int numSamples) const noexcept
{
    if (curve != softSine) // "Soft Sine" has its own input factor
    {
        const auto* drives = driveGains.data() + start;
        for (auto* channel : { left, right })
            if (channel != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    channel[start + i] = drives[i] * channel[start + i];
    }

    shapeBlock (left + start, numSamples);
    if (right != nullptr)
        shapeBlock (right + start, numSamples);
}

void Saturator::processWorkingBlock (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto stereo = block.getNumChannels() >= 2;
    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;
    jassert (numSamples <= (int) outputGains.size());
    jassert (numSamples <= workingDry.getNumSamples());

    // A fully wet blend that stays so over the block gives 1 x wet + 0 x dry: the wet side alone.
    const auto fullyWet = ! mixRamp.isSmoothing() && mixRamp.getTargetValue() >= 1.0f;

    const auto numChannels = stereo ? 2 : 1;
    if (! fullyWet)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (workingDry.getWritePointer (ch), block.getChannelPointer ((size_t) ch), numSamples);

    if (curve != softSine)
        rampValues (driveRamp, driveGains.data(), numSamples);
    else
        advanceRamp (driveRamp, numSamples);
    rampValues (outputRamp, outputGains.data(), numSamples);
    advanceRamp (mixRamp, numSamples);

    // Each stage over the block (or a stretch of it) in turn; per sample, the same operations in the
    // same order as running the sample through all of them. The filters' recursions run sample by
    // sample, the memoryless gains, curve and clip four samples at a time.
    runDcBlockers (dcLeft, dcRight, left, right, numSamples);

    const auto pre = colourOn ? activeSections (emphasis) : ActiveSections {};
    const auto post = colourOn ? activeSections (deEmphasis) : ActiveSections {};
    if (pre.count > 0 && post.count > 0)
    {
        const auto stretchLength = [numSamples] (int start) { return std::min (colourStretch, numSamples - start); };
        for (int i = 0; i < stretchLength (0); ++i)
            stepSections (pre.first, pre.count, left, right, i);

        for (int start = 0; start < numSamples; start += colourStretch)
        {
            const auto length = stretchLength (start);
            driveAndShape (left, right, start, length);

            const auto next = start + colourStretch;
            const auto nextLength = next < numSamples ? stretchLength (next) : 0;
            for (int i = 0; i < length; ++i)
            {
                if (i < nextLength)
                    stepSections (pre.first, pre.count, left, right, next + i);
                stepSections (post.first, post.count, left, right, start + i);
            }
        }
    }
    else
    {
        StereoStateVariableFilter::processChain (pre.first, pre.count, left, right, numSamples);
        driveAndShape (left, right, 0, numSamples);
        StereoStateVariableFilter::processChain (post.first, post.count, left, right, numSamples);
    }

    outputBlock (left, numSamples);
    if (stereo)
        outputBlock (right, numSamples);

    if (fullyWet)
        return;

    // One blend value per block: the mix ramp's position after the working block. The dry side is
    // the working block's own input, so at any order dry and wet are blended in time.
    const auto wetGain = juce::jlimit (0.0f, 1.0f, mixRamp.getCurrentValue());
    const auto dryGain = 1.0f - wetGain;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* dry = workingDry.getReadPointer (ch);
        auto* wet = block.getChannelPointer ((size_t) ch);
        for (int i = 0; i < numSamples; ++i)
            wet[i] = wetGain * wet[i] + dryGain * dry[i];
    }
}
} // namespace qfn::dsp
