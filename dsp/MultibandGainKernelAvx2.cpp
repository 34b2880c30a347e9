// Built with AVX2 and FMA enabled and floating-point contraction on (see CMakeLists.txt), and run only
// where VectorPath finds the processor has them. Everything here but the entry point is in an
// anonymous namespace, so it stays this file's own.
#include "dsp/MultibandGainKernel.h"

#include <cstring>

namespace qfn::dsp::multibandGain
{
namespace
{
using Lanes = float __attribute__ ((vector_size (32)));
using Mask = std::int32_t __attribute__ ((vector_size (32)));
using Bits = std::uint32_t __attribute__ ((vector_size (32)));

Lanes load (const float* source) noexcept
{
    Lanes lanes;
    std::memcpy (&lanes, source, sizeof (lanes));
    return lanes;
}

Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value, value, value, value, value };
}

Lanes pick (Mask mask, Lanes ifTrue, Lanes ifFalse) noexcept
{
    return mask ? ifTrue : ifFalse;
}

Lanes fromBits (Bits bits) noexcept
{
    Lanes x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

/** log2 (x) for positive normal floats: the exponent field plus the same sixth-order fit over the
    mantissa as qfn::dsp::fastLog2, in the same order of operations (a fused multiply-add rounds
    where the plain build rounds twice). */
Lanes log2Of (Lanes x) noexcept
{
    Bits bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto exponent = __builtin_convertvector ((bits >> 23) & 0xFFu, Lanes) - 127.0f;
    const auto m = fromBits ((bits & 0x007FFFFFu) | 0x3F800000u);
    return exponent
         + ((((((0.27684674f - 0.025841467f * m) * m - 1.2745169f) * m + 3.3039792f) * m - 5.3638263f) * m + 6.127143f) * m
            - 3.0437841f);
}

/** 2^t for t clamped to -126..126, with the same seventh-order fit as qfn::dsp::fastExp2. */
Lanes exp2Of (Lanes t) noexcept
{
    t = pick (t < splat (-126.0f), splat (-126.0f), t);
    t = pick (t > splat (126.0f), splat (126.0f), t);
    const auto truncated = __builtin_convertvector (__builtin_convertvector (t, Mask), Lanes);
    const auto whole = pick (truncated > t, truncated - 1.0f, truncated);
    const auto f = t - whole;
    const auto exponentBits = (Bits) (__builtin_convertvector (whole, Mask) + 127) << 23;
    return fromBits (exponentBits)
         * (((((((0.00021892284f * f + 0.0012388324f) * f + 0.0096838446f) * f + 0.055481277f) * f + 0.24023013f) * f
              + 0.693147f) * f)
            + 1.0f);
}

/** The gain change in dB of one curve for `over` dB beyond its threshold, times the curve's sign:
    linear above the knee, 0 below it, the quadratic knee in between. */
Lanes curveDb (const Curve& curve, Lanes over) noexcept
{
    const auto halfKnee = load (curve.halfKnee), slope = load (curve.slope);
    const auto intoKnee = over + halfKnee;
    const auto inKnee = intoKnee * intoKnee * load (curve.inverseTwiceKnee) * slope;
    const auto reduction = pick (over >= halfKnee, over * slope, pick (over <= -halfKnee, splat (0.0f), inKnee));
    return reduction * load (curve.sign);
}

template <bool withAbove, bool withBelow>
void runPasses (float* levels, const float* delayed, int numFrames, const Settings& s) noexcept
{
    const auto floor = splat (s.levelFloor);
    const auto inputGain = load (s.inputGain);
    const auto one = splat (1.0f);
    for (int i = 0; i < numFrames * 4; i += 8)
    {
        auto level = load (levels + i);
        level = s.decibelsPerOctave * log2Of (pick (level < floor, floor, level));

        Lanes gainDb;
        if constexpr (withAbove && withBelow)
            gainDb = curveDb (s.above, level - load (s.above.threshold))
                   + curveDb (s.below, load (s.below.threshold) - level);
        else if constexpr (withAbove)
            gainDb = curveDb (s.above, level - load (s.above.threshold));
        else
            gainDb = curveDb (s.below, load (s.below.threshold) - level);

        const auto band = load (delayed + i) * inputGain * exp2Of (gainDb * s.octavesPerDecibel);
        const auto driven = s.softClipDrive * band;
        const auto clipped = band / __builtin_ia32_sqrtps256 (one + driven * driven); // bounded by 1 / drive
        std::memcpy (levels + i, &clipped, sizeof (clipped));
    }
}

void runAnyCurves (float* levels, const float* delayed, int numFrames, const Settings& settings) noexcept
{
    if (! settings.withBelow)
        runPasses<true, false> (levels, delayed, numFrames, settings);
    else if (! settings.withAbove)
        runPasses<false, true> (levels, delayed, numFrames, settings);
    else
        runPasses<true, true> (levels, delayed, numFrames, settings);
}
} // namespace

void runAvx2Fma (float* levels, const float* delayed, int numFrames, const Settings& settings) noexcept
{
    runAnyCurves (levels, delayed, (numFrames + 1) & ~1, settings);
}
} // namespace qfn::dsp::multibandGain
