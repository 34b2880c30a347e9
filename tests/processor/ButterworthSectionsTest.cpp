#include <gtest/gtest.h>

#include "processor/ButterworthSections.h"

#include <cmath>
#include <vector>

namespace
{
/** Q_k = 1 / (2 cos ((2k - 1) pi / 4n)) for the n sections of order 2n, in ascending Q. */
std::vector<double> sectionQs (int sections)
{
    std::vector<double> q;
    for (int k = 1; k <= sections; ++k)
        q.push_back (1.0 / (2.0 * std::cos ((2.0 * k - 1.0) * M_PI / (4.0 * sections))));
    return q;
}

TEST (ButterworthSections, EachTableHoldsItsOrdersPoleAnglesInAscendingQ)
{
    constexpr double floatPrecision = 1.0e-6; // relative: the tables are floats

    EXPECT_NEAR (qfn::butterworthQ, sectionQs (1)[0], floatPrecision);

    const auto fourth = sectionQs (2);
    for (size_t i = 0; i < qfn::butterworthFourthOrderQ.size(); ++i)
        EXPECT_NEAR (qfn::butterworthFourthOrderQ[i] / fourth[i], 1.0, floatPrecision) << i;

    const auto eighth = sectionQs (4);
    for (size_t i = 0; i < qfn::butterworthEighthOrderQ.size(); ++i)
        EXPECT_NEAR (qfn::butterworthEighthOrderQ[i] / eighth[i], 1.0, floatPrecision) << i;
}
} // namespace
