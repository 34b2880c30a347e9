/*
 * Checks that setParameterPlain and ParameterHandle write plain values that are clamped to the
 * range and snapped to its step. An id absent from the tree changes nothing, and a bound handle
 * writes without allocating. makeTree gives each test a fresh harness with a float, a choice and a
 * bool parameter.
 */
#include <gtest/gtest.h>

#include "processor/ParameterHandle.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"

using qfn::ParameterHandle;
using qfn::setParameterPlain;

namespace
{
qfn::test::ModuleHarness makeTree()
{
    return qfn::test::ModuleHarness ([] (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        // Freq spans 0 to 20 on a 0.1 grid with a default of 1.0, which the absent-id test reads
        // back to show nothing was written.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "x_freq", 1 }, "Freq",
                                                                 juce::NormalisableRange<float> { 0.0f, 20.0f, 0.1f }, 1.0f),
                    std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "x_mode", 1 }, "Mode",
                                                                  juce::StringArray { "A", "B", "C" }, 0),
                    std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "x_on", 1 }, "On", false));
    });
}
} // namespace

TEST (SetParameterPlain, ClampsToTheRangeAndSnapsToTheStep)
{
    auto harness = makeTree();
    auto& tree = harness.getState();

    setParameterPlain (tree, "x_freq", 5000.0f);
    EXPECT_FLOAT_EQ (harness.get ("x_freq"), 20.0f);
    setParameterPlain (tree, "x_freq", -3.0f);
    EXPECT_FLOAT_EQ (harness.get ("x_freq"), 0.0f);
    setParameterPlain (tree, "x_freq", 7.26f);
    EXPECT_NEAR (harness.get ("x_freq"), 7.3f, 1.0e-5f);
    setParameterPlain (tree, "x_mode", 1.6f); // a choice lands on its nearest index
    EXPECT_FLOAT_EQ (harness.get ("x_mode"), 2.0f);
    setParameterPlain (tree, "x_on", 1.0f);
    EXPECT_FLOAT_EQ (harness.get ("x_on"), 1.0f);
}

TEST (SetParameterPlain, AbsentIdChangesNothing)
{
    auto harness = makeTree();
    setParameterPlain (harness.getState(), "x_missing", 3.0f);
    ParameterHandle missing (harness.getState(), "x_missing");
    EXPECT_FALSE (missing.isBound());
    missing.setPlain (3.0f);
    // An unbound handle returns the fallback given to getPlain, here -1.
    EXPECT_FLOAT_EQ (missing.getPlain (-1.0f), -1.0f);
    EXPECT_FLOAT_EQ (harness.get ("x_freq"), 1.0f);
}

TEST (ParameterHandle, WritesLikeSetParameterPlainWithoutAllocating)
{
    auto harness = makeTree();
    ParameterHandle handle (harness.getState(), "x_freq");
    ASSERT_TRUE (handle.isBound());

    // The guard is created after the handle is bound, so only setPlain falls inside the counted
    // span.
    qfn::test::AllocationGuard guard;
    handle.setPlain (12.34f);
    EXPECT_EQ (guard.count(), 0u);
    // 12.34 snaps to 12.3 on the 0.1 grid.
    EXPECT_NEAR (handle.getPlain (0.0f), 12.3f, 1.0e-5f);
}
