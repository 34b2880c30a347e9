#include <gtest/gtest.h>

#include "dsp/FastMaths.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
enum class Error
{
    absolute,
    relative
};

/** One approximation against its double-precision reference over the range its callers use. */
struct Case
{
    std::string name;
    float (*approximation) (float);
    std::function<double (double)> reference;
    float lowest, highest; // swept evenly, endpoints included
    Error kind;
    double bound;
};

constexpr int pointsPerRange = 400001;

/** The worst error over an even sweep of [lowest, highest] plus, for a relative bound on a range
    around 0, a geometric sweep of the small magnitudes, where relative errors show first. */
double worstError (const Case& c)
{
    double worst = 0.0;
    const auto measure = [&] (float x)
    {
        const auto exact = c.reference ((double) x);
        const auto error = std::abs ((double) c.approximation (x) - exact);
        worst = std::max (worst, c.kind == Error::absolute ? error : (exact != 0.0 ? error / std::abs (exact) : error));
    };

    const auto step = ((double) c.highest - (double) c.lowest) / (pointsPerRange - 1);
    for (int i = 0; i < pointsPerRange; ++i)
        measure ((float) ((double) c.lowest + step * i));

    if (c.kind == Error::relative && c.lowest < 0.0f && c.highest > 0.0f)
        for (auto magnitude = 1.0e-30f; magnitude < std::min (-c.lowest, c.highest); magnitude *= 1.01f)
        {
            measure (magnitude);
            measure (-magnitude);
        }
    return worst;
}
} // namespace

TEST (FastMaths, EachApproximationStaysWithinItsBoundOverItsRange)
{
    using namespace qfn::dsp;
    const auto tanhReference = [] (double x) { return std::tanh (x); };
    const auto sinReference = [] (double x) { return std::sin (x); };

    // The ranges cover the callers': level detectors, gains in dB, shaper inputs up to about +-200 after
    // 36 dB of drive, folding sines of such inputs times up to 9 pi, oscillator phases times 2 pi.
    const std::vector<Case> cases {
        { "fastLog2", fastLog2, [] (double x) { return std::log2 (x); }, 1.0e-6f, 64.0f, Error::absolute, 5.0e-6 },
        { "fastExp2", fastExp2, [] (double x) { return std::exp2 (x); }, -126.0f, 126.0f, Error::relative, 1.5e-7 },
        { "fastExp", fastExp<float>, [] (double x) { return std::exp (x); }, -87.0f, 88.0f, Error::relative, 1.5e-7 },
        { "fastExpm1", fastExpm1<float>, [] (double x) { return std::expm1 (x); }, -87.0f, 88.0f, Error::relative, 1.5e-7 },
        { "fastTanh near 0", fastTanh<float>, tanhReference, -1.0f, 1.0f, Error::relative, 2.0e-7 },
        { "fastTanh", fastTanh<float>, tanhReference, -200.0f, 200.0f, Error::relative, 2.0e-7 },
        { "fastSin one turn", fastSin<float>, sinReference, -6.2831855f, 6.2831855f, Error::absolute, 1.5e-7 },
        { "fastSin folding", fastSin<float>, sinReference, -100000.0f, 100000.0f, Error::absolute, 1.5e-7 },
        { "fastAtan", fastAtan<float>, [] (double x) { return std::atan (x); }, -2000.0f, 2000.0f, Error::absolute, 1.5e-7 },
        { "fastAtan near 0", fastAtan<float>, [] (double x) { return std::atan (x); }, -2.0f, 2.0f, Error::relative, 2.5e-7 },
    };

    for (const auto& c : cases)
    {
        const auto worst = worstError (c);
        EXPECT_LE (worst, c.bound) << c.name << " over " << c.lowest << " .. " << c.highest;
    }
}

TEST (FastMaths, EdgesKeepTheFunctionsShape)
{
    using namespace qfn::dsp;
    constexpr auto largest = std::numeric_limits<float>::max();

    // Zero in, zero out, so silence stays exact silence through a shaper.
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastSin (0.0f), 0.0f);
    EXPECT_EQ (fastAtan (0.0f), 0.0f);
    EXPECT_EQ (fastExpm1 (0.0f), 0.0f);
    EXPECT_EQ (fastExp (0.0f), 1.0f);

    for (const auto x : { 1.0e-20f, 0.001f, 0.37f, 1.0f, 4.5f, 8.99f, 9.0f, 50.0f, largest })
    {
        // tanh is exactly odd and saturates at exactly +-1, as the library's does in single precision.
        EXPECT_EQ (fastTanh (-x), -fastTanh (x)) << x;
        EXPECT_LE (std::abs (fastTanh (x)), 1.0f) << x;
        EXPECT_EQ (fastAtan (-x), -fastAtan (x)) << x;
    }
    EXPECT_EQ (fastTanh (9.5f), 1.0f);
    EXPECT_EQ (fastTanh (-largest), -1.0f);

    // Clamped exponentials stay finite and normal at any input.
    for (const auto x : { -largest, -1000.0f, -87.0f, 88.0f, 1000.0f, largest })
    {
        EXPECT_TRUE (std::isnormal (fastExp (x))) << x;
        EXPECT_TRUE (std::isfinite (fastExpm1 (x))) << x;
    }
    EXPECT_EQ (fastExpm1 (-1000.0f), -1.0f);

    // A sine of any finite argument, however large, stays within +-1.
    for (auto x = 1.0e4f; x < largest / 4.0f; x *= 3.7f)
        for (const auto signedX : { x, -x })
        {
            const auto s = fastSin (signedX);
            EXPECT_TRUE (std::abs (s) <= 1.0f) << signedX << " -> " << s;
        }
}

TEST (FastMaths, VectorLanesEqualTheScalarResultsAndBlocksOfAnyLengthAgree)
{
    using namespace qfn::dsp;

    // The block loops rely on it: a sample's result does not depend on whether it went through a vector
    // lane or the scalar tail, so the output does not depend on the block length.
    std::vector<float> inputs;
    for (auto x = -300.0f; x < 300.0f; x += 0.0731f)
        inputs.push_back (x);
    for (const auto special : { 0.0f, -0.0f, 1.0e-30f, 9.0f, -9.0f, 88.0f, -87.0f, 1.0e30f, -1.0e30f })
        inputs.push_back (special);

    const auto curve = [] (auto x) { return fastTanh (x) + fastSin (x) + fastAtan (x) + fastExpm1 (0.25f * x) + fastExp (-x); };
    for (const auto length : { 1, 3, 4, 5, 7, 64, 1001 })
    {
        for (size_t start = 0; start + (size_t) length <= inputs.size(); start += (size_t) length)
        {
            std::vector<float> block (inputs.begin() + (long) start, inputs.begin() + (long) start + length);
            forEachSampleOf (block.data(), length, curve);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (block[(size_t) i], curve (inputs[start + (size_t) i])) << inputs[start + (size_t) i] << ", length " << length;
        }
    }
}
