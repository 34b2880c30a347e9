#include <gtest/gtest.h>

#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/TestEnvironment.h"
#include "ui/editor/PresetGlide.h"

#include <memory>

using qfn::PresetManager;

namespace
{
/** The glides of a preset load with no editor and no window: a processor with fresh settings and
    presets, and the platform clock moved only by the test. */
class PresetGlideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::test::TestEnvironment::clearConfigFolder();
        harness = std::make_unique<qfn::test::ProcessorHarness>();
        library = harness->processor.presetManager.get();
        ASSERT_NE (library, nullptr);
    }

    void TearDown() override
    {
        harness.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    float plain (const juce::String& id) const { return harness->get (id); }
    void setPlain (const juce::String& id, float value) { harness->set (id, value); }
    juce::AudioProcessorValueTreeState& tree() { return harness->processor.parameters; }

    qfn::test::ManualClock clock;
    std::unique_ptr<qfn::test::ProcessorHarness> harness;
    PresetManager* library = nullptr;
};

TEST_F (PresetGlideTest, OnlyContinuousParametersALoadMovedGlideFromTheirOldValuesWithACubicEaseOut)
{
    qfn::PresetGlide glide (tree(), library);
    setPlain ("buzz", 10.0f);
    setPlain ("mix", 50.0f);
    setPlain ("softClip", 1.0f);

    glide.start(); // no snapshot: nothing to glide
    EXPECT_TRUE (glide.getGlides().empty());

    // What a load does between the two hooks: FUZZ moves, SOFT CLIP flips, MIX stays.
    glide.takeSnapshot();
    EXPECT_TRUE (glide.hasSnapshot());
    setPlain ("buzz", 90.0f);
    setPlain ("softClip", 0.0f);
    glide.start();

    EXPECT_FALSE (glide.hasSnapshot());
    ASSERT_EQ (glide.getGlides().size(), 1u);
    const auto& fuzz = glide.getGlides().front();
    EXPECT_EQ (fuzz.parameterId, "buzz");
    EXPECT_FLOAT_EQ (fuzz.from, 10.0f);
    EXPECT_FLOAT_EQ (fuzz.to, 90.0f);
    EXPECT_EQ (fuzz.durationMs, qfn::PresetGlide::defaultDurationMs);
    EXPECT_FLOAT_EQ (plain ("buzz"), 10.0f);      // back at its start at once
    EXPECT_FLOAT_EQ (plain ("softClip"), 0.0f); // a switch keeps what the load gave it

    // Half-way in time is 1 - 0.5^3 = 87.5 % of the way: 80 on FUZZ's whole steps.
    clock.advanceMs (90.0);
    EXPECT_FALSE (glide.step());
    EXPECT_FLOAT_EQ (plain ("buzz"), 80.0f);
    ASSERT_EQ (glide.getGlides().size(), 1u);

    clock.advanceMs (90.0);
    glide.step();
    EXPECT_FLOAT_EQ (plain ("buzz"), 90.0f);
    EXPECT_TRUE (glide.getGlides().empty());
}

TEST_F (PresetGlideTest, PresetValuesComeFromTheLoadedEntryElseTheFallback)
{
    setPlain ("mix", 40.0f);
    ASSERT_TRUE (library->savePreset ("Stored"));
    const qfn::PresetGlide glide (tree(), library);
    EXPECT_DOUBLE_EQ (glide.presetValueFor ("mix", -1.0), 40.0);
    EXPECT_DOUBLE_EQ (glide.presetValueFor ("MIX", -1.0), -1.0); // IDs compare case-sensitively
    EXPECT_DOUBLE_EQ (glide.presetValueFor ("no_such_id", -1.0), -1.0);

    const qfn::PresetGlide withoutLibrary (tree(), nullptr);
    EXPECT_DOUBLE_EQ (withoutLibrary.presetValueFor ("mix", -1.0), -1.0);
}

TEST_F (PresetGlideTest, TheMarkTheGlidesRaiseGoesOnceTheTreeHoldsTheirValuesButAnEditKeepsIt)
{
    setPlain ("buzz", 10.0f);
    ASSERT_TRUE (library->savePreset ("Low"));
    setPlain ("buzz", 90.0f);
    ASSERT_TRUE (library->savePreset ("High"));
    const auto low = library->presetNames().indexOf ("Low");
    const auto high = library->presetNames().indexOf ("High");

    qfn::PresetGlide glide (tree(), library);
    library->setOnBeforeLoad ([&glide] { glide.takeSnapshot(); });
    library->onChanged = [&glide] { glide.start(); };

    struct Case { int preset; bool editWhileGliding; bool markAfter; };
    for (const auto& c : { Case { low, false, false }, Case { high, true, true } })
    {
        library->selectPreset (c.preset);
        ASSERT_FALSE (glide.getGlides().empty());
        clock.advanceMs (90.0);
        glide.step();
        if (c.editWhileGliding)
            setPlain ("dry_gain", 3.0f);
        clock.advanceMs (90.0);
        glide.step();
        ASSERT_TRUE (glide.getGlides().empty());
        ASSERT_TRUE (glide.isSettling());

        // The tree copies the values on its timer (the edit's too); the clock stands still, so only
        // its catching up ends the wait.
        const auto treeHoldsTheEdit = [this] {
            return (float) tree().state.getChildWithProperty ("id", "dry_gain").getProperty ("value") == plain ("dry_gain");
        };
        EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { glide.step(); return ! glide.isSettling() && treeHoldsTheEdit(); }));
        EXPECT_EQ (library->isModified(), c.markAfter) << c.preset;
    }
}
} // namespace
