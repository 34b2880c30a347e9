#include <gtest/gtest.h>

#include "dsp/FastMaths.h"
#include "dsp/FloatLanes.h"

#include <cmath>
#include <cstring>
#include <limits>

using qfn::dsp::Float4;

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

/** Runs laneFunction on four consecutive values at a time and checks each lane against scalarFunction
    bit for bit; returns the number of values checked. */
template <typename LaneFunction, typename ScalarFunction>
int expectLanesMatchScalar (const std::vector<float>& values, LaneFunction laneFunction, ScalarFunction scalarFunction, const char* what)
{
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
    {
        const auto result = laneFunction (qfn::dsp::loadLanes (values.data() + i));
        for (size_t lane = 0; lane < 4; ++lane)
            if (! sameBits (result[lane], scalarFunction (values[i + lane])))
            {
                ADD_FAILURE() << what << " differs at " << values[i + lane] << ": " << result[lane] << " against "
                              << scalarFunction (values[i + lane]);
                return (int) i;
            }
    }
    return (int) values.size();
}

std::vector<float> geometric (float from, float to, float ratio)
{
    std::vector<float> values;
    for (auto x = from; x < to; x *= ratio)
        values.push_back (x);
    return values;
}

std::vector<float> linear (float from, float to, float step)
{
    std::vector<float> values;
    for (auto x = from; x <= to; x += step)
        values.push_back (x);
    return values;
}
} // namespace

// The per-sample loops that moved into lanes promise bit-identical output: the lane versions of the
// fast log2 / exp2 and of the library helpers must give the scalar result for every value they see.
TEST (FloatLanes, FastMathsGiveTheScalarResultInEveryLane)
{
    // Levels from the detector floor (1e-9, and 1e-18 for a mean square) up to far above full scale.
    EXPECT_GT (expectLanesMatchScalar (geometric (1.0e-20f, 1.0e8f, 1.0007f), [] (Float4 x) { return qfn::dsp::fastLog2 (x); },
                                       [] (float x) { return qfn::dsp::fastLog2 (x); }, "fastLog2"), 90000);
    // Exponents across and beyond the clamp at +-126, and both zeros.
    auto exponents = linear (-140.0f, 140.0f, 0.0071f);
    exponents.insert (exponents.end(), { 0.0f, -0.0f, -126.0f, 126.0f, -1.0f, -0.5f, -1.0e-30f, 1.0e-30f });
    EXPECT_GT (expectLanesMatchScalar (exponents, [] (Float4 t) { return qfn::dsp::fastExp2 (t); },
                                       [] (float t) { return qfn::dsp::fastExp2 (t); }, "fastExp2"), 39000);
}

TEST (FloatLanes, HelpersFollowTheLibrary)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values { 0.0f, -0.0f, 1.5f, -1.5f, 2.0f, 1.0e-40f, -7.25f, 1.0e30f, 3.0f, -126.5f, 125.9f, 0.3f };
    expectLanesMatchScalar (values, [] (Float4 x) { return qfn::dsp::sqrtLanes (qfn::dsp::absLanes (x)); },
                            [] (float x) { return std::sqrt (std::abs (x)); }, "sqrt of abs");
    // floor: +0 for -0 (the only difference from the library); the fast exp2 above covers its use.
    auto withinIntRange = linear (-300.0f, 300.0f, 0.37f);
    withinIntRange.insert (withinIntRange.end(), { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, -2.0f, 2.0f, -1.0e6f, 1.0e6f });
    expectLanesMatchScalar (withinIntRange, [] (Float4 x) { return qfn::dsp::floorLanes (x) + 0.0f; },
                            [] (float x) { return std::floor (x) + 0.0f; }, "floor");
    expectLanesMatchScalar (values, [] (Float4 x) { return qfn::dsp::maxLanes (x, qfn::dsp::broadcast (0.3f)); },
                            [] (float x) { return std::max (x, 0.3f); }, "max");
    expectLanesMatchScalar (values, [] (Float4 x) { return qfn::dsp::minLanes (x, qfn::dsp::broadcast (0.3f)); },
                            [] (float x) { return std::min (x, 0.3f); }, "min");

    // NaN: std::max (a, b) returns a unless a < b, so a NaN first argument comes back and a NaN second one does not.
    EXPECT_TRUE (std::isnan (qfn::dsp::maxLanes (qfn::dsp::broadcast (nan), qfn::dsp::broadcast (1.0f))[0]));
    EXPECT_EQ (qfn::dsp::maxLanes (qfn::dsp::broadcast (1.0f), qfn::dsp::broadcast (nan))[1], 1.0f);
}

TEST (FloatLanes, TransposeSwapsRowsAndColumns)
{
    // Every entry distinct, so that any lane taken from the wrong row or column shows.
    Float4 rows[4];
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            rows[j][k] = (float) (10 * j + k);

    qfn::dsp::transposeLanes (rows);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (rows[j][k], (float) (10 * k + j)) << "row " << j << ", lane " << k;
}
