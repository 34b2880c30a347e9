#include <gtest/gtest.h>

#include "dsp/VectorPath.h"
#include "support/ScopedVectorPath.h"

#include <cstdlib>
#include <string>

using qfn::dsp::VectorPath;

TEST (VectorPath, ForcingTakesEffectAndFallsBackWhereTheProcessorLacksTheFusedBuild)
{
    const qfn::test::ScopedVectorPath keep (VectorPath::active());

    EXPECT_EQ (VectorPath::force (VectorPath::baseline), VectorPath::baseline);
    EXPECT_EQ (VectorPath::active(), VectorPath::baseline);

    const auto expected = VectorPath::processorHasAvx2Fma() ? VectorPath::avx2Fma : VectorPath::baseline;
    EXPECT_EQ (VectorPath::force (VectorPath::avx2Fma), expected);
    EXPECT_EQ (VectorPath::active(), expected);
}

TEST (VectorPath, StartsOnThePathTheProcessorAndEnvironmentAllow)
{
    // The process starts on the fused build only where the processor runs it. (The test programs may
    // be started with KNUB_VECTOR_PATH=baseline, which keeps every run on the baseline.)
    if (! VectorPath::processorHasAvx2Fma())
    {
        EXPECT_EQ (VectorPath::detected(), VectorPath::baseline);
    }

    const char* requested = std::getenv ("KNUB_VECTOR_PATH");
    if (requested != nullptr && std::string (requested) == "baseline")
        EXPECT_EQ (VectorPath::detected(), VectorPath::baseline);
    else
        EXPECT_EQ (VectorPath::detected(), VectorPath::processorHasAvx2Fma() ? VectorPath::avx2Fma : VectorPath::baseline);
}
