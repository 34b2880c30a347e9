#include "dsp/DynamicTube.h"

#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace qfn::dsp
{
namespace
{
constexpr double rampSeconds = 0.02;
constexpr float dcCutoffHz = 15.0f;
constexpr float toneCornerHz = 1000.0f;
constexpr float toneQ = 0.70700002f;
constexpr float toneRangeDb = 12.0f;     // tone +-1 tilts by +-12 dB
constexpr float toneActiveDb = 0.05f;    // smaller tilts leave the shelves out
constexpr float octavesPerTwentyDb = 0.166096404f; // log2 (10) / 20: 10^(dB / 20) = 2^(dB x this)

//==============================================================================
// Tube model tables: seven curves of five points each, at bias positions 0, 0.25, 0.5, 0.75 and 1.
enum Curve
{
    biasOffset,
    shapeK,
    shapeAsym,
    hardMix,
    makeupDb,
    dryBlend,
    driveGain,
    numCurves
};

constexpr int numPoints = 5;
using ModelTable = float[numCurves][numPoints];

// A: from a largely hard-rectifying stage at low bias to a steep soft tanh with falling make-up.
constexpr ModelTable modelA = {
    { 0.0f, 0.252456993f, 0.657926977f, 0.703208029f, 0.876188993f },
    { 3.68633389f, 2.57425594f, 1.51071f, 7.96213007f, 7.89879513f },
    { -0.00651099999f, 0.00982599985f, 0.315845996f, -0.0623910017f, -0.123810999f },
    { 0.790338993f, 0.849255979f, 0.79035598f, 0.0682360008f, 0.033803001f },
    { -3.5059011f, -4.73642206f, -6.09350586f, -9.61430454f, -10.1120062f },
    { 0.00984400045f, 0.000193f, 0.00001f, 0.0f, 0.0f },
    { 1.26798296f, 1.23512995f, 1.18928397f, 1.08097398f, 1.06348097f },
};

// B: a large dry share and a moderate hard share; its top end can be retuned from the environment.
constexpr ModelTable modelB = {
    { 0.0f, 0.241776004f, 0.545032978f, 0.72f, 0.15f },
    { 1.78048694f, 1.04455495f, 1.01321197f, 3.2f, 5.5f },
    { -0.142881006f, 0.165791005f, 0.276627988f, 0.15f, 0.05f },
    { 0.266487986f, 0.356088012f, 0.251994014f, 0.1f, 0.05f },
    { -5.96007013f, -5.71813822f, -6.09257698f, -6.0f, -6.5f },
    { 0.292959005f, 0.238949001f, 0.372745991f, 0.1f, 0.04f },
    { 1.41092896f, 1.41787601f, 1.37094402f, 1.4f, 1.35f },
};

// C: an almost purely soft stage with a gentle slope and the largest drive gain.
constexpr ModelTable modelC = {
    { 0.0f, 0.327618003f, 0.651251018f, 1.03056896f, 1.43773699f },
    { 0.857026994f, 0.766080976f, 0.674129009f, 0.944550991f, 2.35756612f },
    { 0.194855005f, 0.119365998f, 0.110145003f, 0.191559002f, 0.266705006f },
    { 0.00360900001f, 0.00191300001f, 0.000303999986f, 0.0000259999997f, 0.0f },
    { -5.18653202f, -5.056674f, -4.81183004f, -5.67673111f, -8.13109493f },
    { 0.000127000007f, 0.000356000004f, 0.00150100002f, 0.000914999982f, 0.0f },
    { 1.816257f, 1.84086299f, 1.84070301f, 1.85002005f, 2.86434293f },
};

// Defaults of the model-B override values: what each becomes when its variable is unset.
constexpr float defaultBiasOff = 0.78f, defaultShapeK = 4.2f, defaultShapeAsym = 0.05f, defaultHardMix = 0.05f,
                defaultMakeupDb = -6.5f, defaultDryBlend = 0.04f, defaultDriveGain = 1.35f;

const ModelTable& modelTable (int model) noexcept { return model == 1 ? modelB : model == 2 ? modelC : modelA; }

/** Linear interpolation over the five points; a position below 0 (or NaN) uses the first point. */
float lookUp (const float (&points)[numPoints], float position) noexcept
{
    if (! (position >= 0.0f))
        return points[0];

    const auto scaled = 4.0f * std::min (position, 1.0f);
    const auto index = (int) scaled;
    if (index >= numPoints - 1)
        return points[numPoints - 1];

    return points[index] + (points[index + 1] - points[index]) * (scaled - (float) index);
}

//==============================================================================
// Parsing of the environment, independent of the C locale.

const char* skipSpace (const char* text) noexcept
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** True when the text's leading integer (white space, sign, digits) is not 0. */
bool leadingIntegerIsNonZero (const char* text) noexcept
{
    text = skipSpace (text);
    if (*text == '+' || *text == '-')
        ++text;
    for (; isDigit (*text); ++text)
        if (*text != '0')
            return true;
    return false;
}

bool startsWithIgnoringCase (const char* text, const char* word) noexcept
{
    for (; *word != 0; ++text, ++word)
        if (*text == 0 || (*text | 0x20) != *word)
            return false;
    return true;
}

/** The power of ten of the first significant digit of a number text already checked to be well
    formed (digits, optional point and digits, optional exponent), e.g. 2 for "123.4", -3 for "0.0012e0". */
long decimalMagnitude (const char* text, const char* end) noexcept
{
    long magnitude = 0;
    auto seenSignificant = false, afterPoint = false;
    for (; text != end && *text != 'e' && *text != 'E'; ++text)
    {
        if (*text == '.')
            afterPoint = true;
        else if (! seenSignificant && *text == '0')
            magnitude -= afterPoint ? 1 : 0;
        else if (! seenSignificant)
        {
            seenSignificant = true;
            magnitude += afterPoint ? -1 : 0;
        }
        else if (! afterPoint)
            ++magnitude;
    }

    if (text != end) // exponent, capped well beyond any double so the sum cannot overflow
    {
        ++text;
        const auto negative = *text == '-';
        if (*text == '+' || *text == '-')
            ++text;
        long exponent = 0;
        for (; text != end; ++text)
            exponent = std::min (exponent * 10 + (*text - '0'), 100000L);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

/** The leading decimal number (white space, sign, digits, point, digits, exponent) as a double: 0 when
    the text starts with no number; infinity or NaN for "inf", "nan" and values beyond double range. */
double leadingDecimal (const char* text) noexcept
{
    text = skipSpace (text);
    auto negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';

    if (startsWithIgnoringCase (text, "inf"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (startsWithIgnoringCase (text, "nan"))
        return std::nan ("");

    // Find the extent of digits [. digits] [e [sign] digits] and hand exactly that to from_chars.
    const auto* end = text;
    auto digits = 0;
    for (; isDigit (*end); ++end)
        ++digits;
    if (*end == '.')
        for (++end; isDigit (*end); ++end)
            ++digits;
    if (digits == 0)
        return 0.0;

    if (*end == 'e' || *end == 'E')
    {
        const auto* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (isDigit (*exponent))
            for (end = exponent; isDigit (*end); ++end) {}
    }

    double value = 0.0;
    if (std::from_chars (text, end, value, std::chars_format::general).ec == std::errc::result_out_of_range)
        value = decimalMagnitude (text, end) > 0 ? HUGE_VAL : 0.0; // overflow is infinite, underflow is 0
    return negative ? -value : value;
}

void readOverride (const std::function<const char* (const char*)>& lookup, const char* name, float& field,
                   float defaultValue)
{
    field = defaultValue;
    if (const auto* text = lookup (name))
    {
        // Beyond float range counts as infinite, like inf and nan: the default stays.
        const auto value = leadingDecimal (text);
        if (std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max())
            field = (float) value;
    }
}
} // namespace

//==============================================================================
TubeOverrides parseTubeOverrides (const std::function<const char* (const char*)>& lookup)
{
    TubeOverrides record;
    const auto* enable = lookup ("QFN_DT_B_OVERRIDE");
    if (enable == nullptr || ! leadingIntegerIsNonZero (enable))
        return record;

    record.enabled = true;
    readOverride (lookup, "QFN_DT_B_BIAS_OFF", record.biasOff, defaultBiasOff);
    readOverride (lookup, "QFN_DT_B_SHAPE_K", record.shapeK, defaultShapeK);
    readOverride (lookup, "QFN_DT_B_SHAPE_ASYM", record.shapeAsym, defaultShapeAsym);
    readOverride (lookup, "QFN_DT_B_HARD_MIX", record.hardMix, defaultHardMix);
    readOverride (lookup, "QFN_DT_B_MAKEUP_DB", record.makeupDb, defaultMakeupDb);
    readOverride (lookup, "QFN_DT_B_DRY_BLEND", record.dryBlend, defaultDryBlend);
    readOverride (lookup, "QFN_DT_B_DRIVE_GAIN", record.driveGain, defaultDriveGain);
    return record;
}

const TubeOverrides& readTubeOverrides()
{
    static const TubeOverrides record = parseTubeOverrides ([] (const char* name) { return std::getenv (name); });
    return record;
}

const juce::StringArray& tubeModelNames()
{
    static const juce::StringArray names { "A", "B", "C" };
    return names;
}

void addDynamicTubeParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix)
{
    using Float = juce::AudioParameterFloat;
    using Range = juce::NormalisableRange<float>;
    const auto id = [&prefix] (const char* localId) { return juce::ParameterID { prefix + localId, 1 }; };

    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("tubeModel"), "Tube", tubeModelNames(), 0),
                std::make_unique<Float> (id ("drive"), "Drive", Range { 0.0f, 1.0f, 0.001f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("bias"), "Bias", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("tone"), "Tone", Range { -1.0f, 1.0f, 0.001f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("envelope"), "Envelope", Range { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("attack"), "Attack", Range { 0.1f, 1000.0f, 0.01f, 0.3f }, 5.0f),
                std::make_unique<Float> (id ("release"), "Release", Range { 5.0f, 2000.0f, 0.1f, 0.3f }, 35.0f),
                std::make_unique<Float> (id ("output"), "Output", Range { -36.0f, 24.0f, 0.01f, 1.0f }, 0.0f),
                std::make_unique<Float> (id ("dryWet"), "Dry/Wet", Range { 0.0f, 100.0f, 0.1f, 1.0f }, 100.0f));
}

void bindDynamicTube (DynamicTube& tube, juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
{
    const auto raw = [&] (const char* localId) { return state.getRawParameterValue (prefix + localId); };
    tube.tubeModelValue = raw ("tubeModel");
    tube.driveValue = raw ("drive");
    tube.biasPercent = raw ("bias");
    tube.toneValue = raw ("tone");
    tube.envelopePercent = raw ("envelope");
    tube.attackMs = raw ("attack");
    tube.releaseMs = raw ("release");
    tube.outputDb = raw ("output");
    tube.dryWetPercent = raw ("dryWet");
}

//==============================================================================
DynamicTube::DynamicTube() : DynamicTube (readTubeOverrides()) {}

DynamicTube::DynamicTube (const TubeOverrides& overridesToUse) : overrides (overridesToUse)
{
    drive.setCurrentAndTargetValue (1.0f);
    biasPosition.setCurrentAndTargetValue (0.0f);
    envelopeAmount.setCurrentAndTargetValue (0.0f);
    outputGain.setCurrentAndTargetValue (1.0f);
    mix.setCurrentAndTargetValue (1.0f);
    loadModelSegments();
}

void DynamicTube::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = sanitisedSpec (spec).sampleRate;

    for (auto* blocker : { &dcBlockerLeft, &dcBlockerRight })
    {
        blocker->cutoffHz = dcCutoffHz;
        blocker->prepare (sampleRate);
    }

    lowShelfLeft.setMode (StateVariableFilter::lowShelf);
    lowShelfRight.setMode (StateVariableFilter::lowShelf);
    highShelfLeft.setMode (StateVariableFilter::highShelf);
    highShelfRight.setMode (StateVariableFilter::highShelf);
    for (auto* shelf : { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight })
        shelf->prepare (sampleRate);

    for (auto* follower : { &followerLeft, &followerRight })
    {
        follower->sampleRate = sampleRate;
        follower->mode = EnvelopeFollower::peak;
        follower->updateCoefficients();
    }

    for (auto* ramp : { &drive, &biasPosition, &envelopeAmount, &outputGain, &mix })
        ramp->reset (sampleRate, rampSeconds);

    reset();
}

void DynamicTube::reset()
{
    dcBlockerLeft.reset();
    dcBlockerRight.reset();
    for (auto* shelf : { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight })
        shelf->clearState();
    followerLeft.reset();
    followerRight.reset();
}

void DynamicTube::updateParameters() noexcept
{
    const auto newDrive = juce::jlimit (0.0f, 1.0f, readParameter (driveValue, 0.0f));
    const auto bias = juce::jlimit (0.0f, 100.0f, readParameter (biasPercent, 0.0f));
    const auto tone = juce::jlimit (-1.0f, 1.0f, readParameter (toneValue, 0.0f));
    const auto envelope = juce::jlimit (-100.0f, 100.0f, readParameter (envelopePercent, 0.0f));
    const auto attack = std::max (readParameter (attackMs, 5.0f), 0.1f);
    const auto release = std::max (readParameter (releaseMs, 35.0f), 1.0f);
    const auto gain = decibelsToGain (readParameter (outputDb, 0.0f)); // not clamped
    const auto wet = juce::jlimit (0.0f, 100.0f, readParameter (dryWetPercent, 100.0f));

    tubeModel = toIndex (readParameter (tubeModelValue, 0.0f));
    loadModelSegments();

    drive.setTargetValue (newDrive);
    biasPosition.setTargetValue (bias * 0.01f);
    envelopeAmount.setTargetValue (envelope * 0.01f);
    outputGain.setTargetValue (gain);
    mix.setTargetValue (wet * 0.01f);

    for (auto* follower : { &followerLeft, &followerRight })
    {
        follower->attackMs = std::max (0.0f, attack);
        follower->releaseMs = std::max (0.0f, release);
        follower->updateCoefficients();
    }

    // The shelves follow every block, also while the tilt is too small to be applied.
    toneDb = toneRangeDb * tone;
    toneActive = std::abs (toneDb) > toneActiveDb;
    for (auto* shelf : { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight })
        shelf->setFrequencyAndQ (toneCornerHz, toneQ);
    lowShelfLeft.setGainDb (-toneDb);
    lowShelfRight.setGainDb (-toneDb);
    highShelfLeft.setGainDb (toneDb);
    highShelfRight.setGainDb (toneDb);
}

void DynamicTube::loadModelSegments() noexcept
{
    if (segmentsModel == tubeModel)
        return;

    const auto& table = modelTable (tubeModel);
    for (int point = 0; point < numPoints; ++point)
    {
        float start[8] {}, rise[8] {};
        for (int curve = 0; curve < numCurves; ++curve)
        {
            start[curve] = table[curve][point];
            rise[curve] = point + 1 < numPoints ? table[curve][point + 1] - table[curve][point] : 0.0f;
        }
        segmentStart[(size_t) point] = { loadLanes (start), loadLanes (start + 4) };
        segmentRise[(size_t) point] = { loadLanes (rise), loadLanes (rise + 4) };
    }
    segmentsModel = tubeModel;
}

QFN_ALWAYS_INLINE DynamicTube::CurveLanes DynamicTube::curvesAt (float p) const noexcept
{
    // lookUp()'s segment and fraction; below 0 (or NaN) and at the top, a single point (fraction 0).
    auto segment = 0;
    auto fraction = 0.0f;
    if (p >= 0.0f)
    {
        const auto scaled = 4.0f * std::min (p, 1.0f);
        segment = std::min ((int) scaled, numPoints - 1);
        if (segment < numPoints - 1)
            fraction = scaled - (float) segment;
    }

    const auto& start = segmentStart[(size_t) segment];
    const auto& rise = segmentRise[(size_t) segment];
    const auto f = broadcast (fraction);
    return { start.first + rise.first * f, start.second + rise.second * f };
}

DynamicTube::Stage DynamicTube::stageAt (float p) const noexcept
{
    const auto& table = modelTable (tubeModel);

    auto offset = lookUp (table[biasOffset], p);
    auto k = lookUp (table[shapeK], p);
    auto asym = lookUp (table[shapeAsym], p);
    auto hard = lookUp (table[hardMix], p);
    auto makeup = lookUp (table[makeupDb], p);
    auto dry = lookUp (table[dryBlend], p);
    auto driveGainValue = lookUp (table[driveGain], p);

    if (overrides.enabled && tubeModel == 1)
    {
        // Move each curve toward its override in proportion to the position, so that at full bias the
        // values equal the overrides and at bias 0 they are unchanged.
        const auto e = p >= 0.0f ? std::min (p, 1.0f) : 0.0f;
        constexpr auto top = numPoints - 1;
        offset += (overrides.biasOff - modelB[biasOffset][top]) * e;
        k += (overrides.shapeK - modelB[shapeK][top]) * e;
        asym += (overrides.shapeAsym - modelB[shapeAsym][top]) * e;
        hard += (overrides.hardMix - modelB[hardMix][top]) * e;
        makeup += (overrides.makeupDb - modelB[makeupDb][top]) * e;
        dry += (overrides.dryBlend - modelB[dryBlend][top]) * e;
        driveGainValue += (overrides.driveGain - modelB[driveGain][top]) * e;
    }

    return { asym + offset, k, hard, dry, driveGainValue, fastExp2 (octavesPerTwentyDb * makeup) };
}

float DynamicTube::combine (const Stage& s, float h, float soft) noexcept
{
    const auto rectified = std::max (s.u + h, 0.0f) - std::max (s.u, 0.0f);
    return ((soft * (1.0f - s.hard) + rectified * s.hard) * (1.0f - s.dry) + h * s.dry) * s.makeupGain;
}

float DynamicTube::shapeSample (float x, float p, float d) const noexcept
{
    const auto s = stageAt (p);
    const auto h = x * (1.0f + (s.driveGain - 1.0f) * d);

    // Each stage minus its response at rest, so silence stays at 0 for any operating point.
    const auto soft = fastTanh (s.k * (s.u + h)) - fastTanh (s.k * s.u);
    return combine (s, h, soft);
}

void DynamicTube::process (juce::AudioBuffer<float>& buffer)
{
    updateParameters();

    // No block-sized storage (two channels go in chunks on the stack): any block length is safe without slicing.
    const auto [left, right, numSamples] = stereoBlockOf (buffer);
    if (numSamples == 0)
        return;

    // Equal-power blend; a settled mix ramp keeps its gains for the whole block.
    const auto settledGains = equalPowerGains (mix.getTargetValue());

    if (right != nullptr)
    {
        processStereo (left, right, numSamples, settledGains);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto d = drive.getNextValue();
        const auto bias = biasPosition.getNextValue();
        const auto amount = envelopeAmount.getNextValue();
        const auto gain = outputGain.getNextValue();
        const auto [wet, dry] = nextEqualPowerGains (mix, settledGains);

        const auto x = left[n];
        const auto v = dcBlockerLeft.processSample (x);
        const auto envelope = followerLeft.processSample (v);
        auto y = shapeSample (v, envelope * amount + bias, d);
        if (toneActive)
            y = highShelfLeft.processSample (lowShelfLeft.processSample (y));
        left[n] = gain * y * wet + x * dry; // the dry share is the input before the DC blocker
    }
}

namespace
{
/** Rows 0..3 of a 4 x 4 block turned into its columns, in place. */
void transpose (Float4& r0, Float4& r1, Float4& r2, Float4& r3) noexcept
{
    const auto t0 = shuffleLanes<0, 4, 1, 5> (r0, r1), t1 = shuffleLanes<0, 4, 1, 5> (r2, r3);
    const auto t2 = shuffleLanes<2, 6, 3, 7> (r0, r1), t3 = shuffleLanes<2, 6, 3, 7> (r2, r3);
    r0 = shuffleLanes<0, 1, 4, 5> (t0, t1);
    r1 = shuffleLanes<2, 3, 6, 7> (t0, t1);
    r2 = shuffleLanes<0, 1, 4, 5> (t2, t3);
    r3 = shuffleLanes<2, 3, 6, 7> (t2, t3);
}
} // namespace

void DynamicTube::processStereo (float* left, float* right, int numSamples, EqualPowerGains settledGains) noexcept
{
    // Per chunk, in passes: the ramps, DC blockers and followers sample by sample (recurrences); the
    // stage over four samples of one channel at a time, each lane a sample; the tone shelves; the
    // blend. Every sample goes through shapeSample()'s operations in the same order.
    alignas (16) float driven[2][stereoChunk], position[2][stereoChunk], shaped[2][stereoChunk];
    alignas (16) float driveAt[stereoChunk], gainAt[stereoChunk], wetAt[stereoChunk], dryAt[stereoChunk];
    float* const io[2] { left, right };
    const auto lanes = ! usesOverrides();
    const auto zero = broadcast (0.0f), one = broadcast (1.0f);

    for (int start = 0; start < numSamples; start += stereoChunk)
    {
        const auto length = std::min (stereoChunk, numSamples - start);
        const auto lanesLength = (length + 3) & ~3;

        for (int n = 0; n < length; ++n)
        {
            driveAt[n] = drive.getNextValue();
            const auto bias = biasPosition.getNextValue();
            const auto amount = envelopeAmount.getNextValue();
            gainAt[n] = outputGain.getNextValue();
            const auto gains = nextEqualPowerGains (mix, settledGains);
            wetAt[n] = gains.wet;
            dryAt[n] = gains.dry;

            const auto vL = dcBlockerLeft.processSample (left[start + n]);
            const auto vR = dcBlockerRight.processSample (right[start + n]);
            driven[0][n] = vL;
            driven[1][n] = vR;
            position[0][n] = followerLeft.processSample (vL) * amount + bias;
            position[1][n] = followerRight.processSample (vR) * amount + bias;
        }
        for (int n = length; n < lanesLength; ++n)
            driveAt[n] = driven[0][n] = driven[1][n] = position[0][n] = position[1][n] = 0.0f; // unused lanes

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < lanesLength; n += 4)
            {
                // The stage's values with the samples in the lanes.
                Float4 u, k, hard, dry, driveGain, makeupGain;
                const auto* p = position[ch] + n;
                if (lanes)
                {
                    auto a = curvesAt (p[0]), b = curvesAt (p[1]), c = curvesAt (p[2]), d = curvesAt (p[3]);
                    transpose (a.first, b.first, c.first, d.first);    // offset, k, asym, hard
                    transpose (a.second, b.second, c.second, d.second); // make-up dB, dry, drive gain
                    u = c.first + a.first;
                    k = b.first;
                    hard = d.first;
                    dry = b.second;
                    driveGain = c.second;
                    makeupGain = fastExp2 (octavesPerTwentyDb * a.second);
                }
                else
                {
                    const Stage s[4] { stageAt (p[0]), stageAt (p[1]), stageAt (p[2]), stageAt (p[3]) };
                    u = Float4 { s[0].u, s[1].u, s[2].u, s[3].u };
                    k = Float4 { s[0].k, s[1].k, s[2].k, s[3].k };
                    hard = Float4 { s[0].hard, s[1].hard, s[2].hard, s[3].hard };
                    dry = Float4 { s[0].dry, s[1].dry, s[2].dry, s[3].dry };
                    driveGain = Float4 { s[0].driveGain, s[1].driveGain, s[2].driveGain, s[3].driveGain };
                    makeupGain = Float4 { s[0].makeupGain, s[1].makeupGain, s[2].makeupGain, s[3].makeupGain };
                }

                // shapeSample() and combine() lane by lane.
                const auto h = loadLanes (driven[ch] + n) * (one + (driveGain - one) * loadLanes (driveAt + n));
                const auto soft = fastTanh (k * (u + h)) - fastTanh (k * u);
                const auto rectified = maxLanes (u + h, zero) - maxLanes (u, zero);
                storeLanes (shaped[ch] + n, ((soft * (one - hard) + rectified * hard) * (one - dry) + h * dry) * makeupGain);
            }

        if (toneActive)
        {
            for (int n = 0; n < length; ++n)
                shaped[0][n] = highShelfLeft.processSample (lowShelfLeft.processSample (shaped[0][n]));
            for (int n = 0; n < length; ++n)
                shaped[1][n] = highShelfRight.processSample (lowShelfRight.processSample (shaped[1][n]));
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < length; ++n)
            {
                auto& x = io[ch][start + n];
                x = gainAt[n] * shaped[ch][n] * wetAt[n] + x * dryAt[n]; // the dry share is the input before the DC blocker
            }
    }
}
} // namespace qfn::dsp
