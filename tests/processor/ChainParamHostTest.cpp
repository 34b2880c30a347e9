/*
 * Tests the hidden chain-parameter host and the hidden parameter tree that GainAudioProcessor
 * keeps in chainParams beside its published parameters. The first two tests check the host's inert
 * processor behaviour and its layout's order: the five disp_ IDs come first, then the other owners
 * in one fixed sequence of groups. HiddenTreeTest builds a fresh processor for each test and reads
 * and writes hidden values through the helpers above it. The fixture tests check that no hidden ID
 * is published, that construction writes each chain's recipe values, and that every reload path
 * restores them and re-arms the two chain detectors.
 */
#include <gtest/gtest.h>

#include "processor/ChainParamHost.h"
#include "processor/GainAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/MessagePump.h"
#include "support/SnappedValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

using qfn::ChainParamHost;
using qfn::MacroChangeDetector;
using qfn::createChainParameterLayout;
using qfn::getSavedParameterIds;

namespace
{
/** The owner group of a hidden ID, in the order the hidden layout must keep; -1 when unknown. */
int hiddenGroupOf (const juce::String& id)
{
    // Prefixes are tried in order and the first match wins. "dispz_" does not start with "disp_"
    // because their fifth characters differ, so the two never shadow each other. util_, r1_ and
    // r2_ share group 1, so they may interleave within it.
    const std::pair<const char*, int> prefixes[] {
        { "disp_", 0 },
        { "util_", 1 }, { "r1_", 1 }, { "r2_", 1 }, // knub chain
        { "bz_", 2 },                              // buzz chain
        { "wd_", 3 },                              // wide chain
        { "dispz_", 4 },
        { "outer_mbd.", 5 },
        { "outer_eq.", 6 },
        { "buzz_eq.", 7 },
    };
    for (const auto& [prefix, group] : prefixes)
        if (id.startsWith (prefix))
            return group;
    // An ID with no listed prefix makes the caller's ASSERT_GE fail, and the failure message names
    // that ID.
    return -1;
}

// Parameters that carry no ID give an empty string, which hiddenGroupOf then maps to -1.
juce::String idOf (const juce::AudioProcessorParameter* parameter)
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
        return withId->paramID;
    return {};
}

float hidden (GainAudioProcessor& processor, const juce::String& id)
{
    const auto* value = processor.chainParams.getRawParameterValue (id);
    // NaN for an ID missing from the tree, so a misspelt ID fails EXPECT_FLOAT_EQ instead of
    // passing against a zero.
    return value != nullptr ? value->load() : std::nanf ("");
}

// Takes a normalised value in 0..1. The result of getParameter is dereferenced, so callers pass
// only IDs taken from the tree itself.
void setHidden (GainAudioProcessor& processor, const juce::String& id, float normalised)
{
    processor.chainParams.getParameter (id)->setValueNotifyingHost (normalised);
}

/** Every hidden parameter's plain value by ID. */
std::map<juce::String, float> hiddenValues (GainAudioProcessor& processor)
{
    // A std::map keyed by ID, so two snapshots compare independent of parameter order and with
    // exact float equality.
    std::map<juce::String, float> values;
    for (auto* parameter : processor.chainParams.processor.getParameters())
        values[idOf (parameter)] = hidden (processor, idOf (parameter));
    return values;
}

class HiddenTreeTest : public ::testing::Test
{
protected:
    // TearDown runs before the fixture member is destroyed, so this pump still happens while the
    // processor exists.
    void TearDown() override { qfn::test::pumpMessagesFor (0); }

    GainAudioProcessor processor;
};
} // namespace

TEST (ChainParamHostTest, IsANeverPlayedProcessorWithoutBusesOrEditor)
{
    ChainParamHost host;
    EXPECT_EQ (host.getName(), "KNUB chain params");
    EXPECT_EQ (host.getBusCount (true), 0);
    EXPECT_EQ (host.getBusCount (false), 0);
    EXPECT_EQ (host.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (host.acceptsMidi());
    EXPECT_FALSE (host.producesMidi());
    EXPECT_FALSE (host.hasEditor());
    EXPECT_EQ (host.createEditor(), nullptr);
    EXPECT_EQ (host.getNumPrograms(), 1);
    EXPECT_EQ (host.getCurrentProgram(), 0);
    EXPECT_EQ (host.getProgramName (0), juce::String());
    EXPECT_EQ (host.getBypassParameter(), nullptr);

    // A non-empty marker block: any write, append or clear by getStateInformation would make the
    // comparison below fail.
    juce::MemoryBlock state ("untouched", 9);
    host.getStateInformation (state);
    EXPECT_EQ (state, juce::MemoryBlock ("untouched", 9));
}

TEST (ChainParamHostTest, LayoutKeepsTheOwnersInTheirOrder)
{
    ChainParamHost host;
    // Building the tree adds the layout's parameters to host, which is what fills
    // host.getParameters() on the next line.
    juce::AudioProcessorValueTreeState tree (host, nullptr, "ChainParams", createChainParameterLayout());
    const auto& parameters = host.getParameters();

    // The first five parameters must be these IDs in this order, with these plain default values.
    const std::pair<const char*, float> disp[] { { "disp_q", 16.0f }, { "disp_env", 3.5f }, { "disp_atk", 6.0f },
                                                 { "disp_rel", 200.0f }, { "disp_zap", 20.0f } };
    ASSERT_GT (parameters.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (idOf (parameters[i]), disp[i].first);
        EXPECT_FLOAT_EQ (tree.getRawParameterValue (disp[i].first)->load(), disp[i].second);
    }

    std::array<int, 8> counts {};
    // Starting at 0 forces the groups to be non-decreasing over the whole list. For example, a bz_
    // ID (group 2) after a wd_ ID (group 3) fails.
    int previousGroup = 0;
    for (auto* parameter : parameters)
    {
        const auto id = idOf (parameter);
        const auto group = hiddenGroupOf (id);
        ASSERT_GE (group, 0) << "unexpected owner of " << id;
        EXPECT_GE (group, previousGroup) << id << " is out of its owner's place";
        previousGroup = group;
        // The assert above keeps group at 0 or more, and the largest group, 7, fits the 8
        // counters.
        ++counts[(size_t) group];
    }
    for (size_t group = 0; group < counts.size(); ++group)
        EXPECT_GT (counts[group], 0) << "owner group " << group << " is empty";
    // Exactly five disp_ parameters, matching the five checked at the head of the list.
    EXPECT_EQ (counts[0], 5);
    EXPECT_TRUE (tree.getParameter ("outer_mbd.crossLow") != nullptr);
    EXPECT_TRUE (tree.getParameter ("outer_eq.band3_gain") != nullptr);
}

TEST_F (HiddenTreeTest, NoHiddenParameterIsPublished)
{
    EXPECT_EQ (processor.chainParams.processor.getName(), "KNUB chain params");
    EXPECT_GT (processor.chainParams.processor.getParameters().size(), 70);

    const auto& published = processor.getParameters();
    // Exactly 70 published parameters, each a saved ID and each absent from the hidden tree, so no
    // ID lives in both places.
    EXPECT_EQ (published.size(), 70);
    for (auto* parameter : published)
    {
        const auto id = idOf (parameter);
        EXPECT_TRUE (getSavedParameterIds().contains (id)) << id;
        EXPECT_EQ (processor.chainParams.getParameter (id), nullptr) << id;
    }
}

TEST_F (HiddenTreeTest, ConstructionLeavesTheOuterRecipesAsTheRangesHoldThem)
{
    auto& tree = processor.chainParams;
    using qfn::test::snappedPlain;
    // For parameters whose range rounds values, snappedPlain derives the expected value from the
    // tree and the recipe number. The rest are compared with the literal plain value.
    const std::pair<const char*, float> expected[] {
        { "outer_mbd.low_belowThr", -60.0f }, // -80 ends at the range's floor
        { "outer_mbd.mid_belowThr", -60.0f },
        { "outer_mbd.high_belowThr", -60.0f },
        { "outer_mbd.crossLow", 98.3f },
        { "outer_mbd.crossHigh", 1661.2f },
        { "outer_mbd.low_release", 363.9f },
        { "outer_mbd.mid_release", 282.4f },
        { "outer_mbd.high_release", 219.1f },
        { "outer_mbd.mid_aboveThr", -22.0f },
        { "outer_mbd.high_aboveRatio", snappedPlain (tree, "outer_mbd.high_aboveRatio", 2.53f) },
        { "outer_mbd.detection", 1.0f },
        { "outer_mbd.time", 100.0f },
        { "outer_mbd.amount", 50.0f },
        { "outer_eq.adaptiveQ", 1.0f },
        { "outer_eq.band1_type", 2.0f },
        { "outer_eq.band1_gain", snappedPlain (tree, "outer_eq.band1_gain", 4.09f) },
        { "outer_eq.band2_gain", snappedPlain (tree, "outer_eq.band2_gain", -2.85f) },
        { "outer_eq.band4_freq", snappedPlain (tree, "outer_eq.band4_freq", 18478.26f) },
        { "outer_eq.band6_q", snappedPlain (tree, "outer_eq.band6_q", 0.9f) },
        { "outer_eq.band8_type", 5.0f },
        { "buzz_eq.adaptiveQ", 0.0f },
        { "buzz_eq.band1_freq", 500.0f },
        { "buzz_eq.band4_on", 1.0f },
        { "buzz_eq.band5_on", 0.0f },
        { "buzz_eq.band8_freq", 8000.0f },
    };
    // EXPECT_FLOAT_EQ allows only a few ULPs of difference, so each literal must be what the range
    // actually stores.
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (hidden (processor, id), value) << id;

    EXPECT_NEAR (hidden (processor, "outer_eq.band1_gain"), 4.09f, 0.01f); // the snap stays near the recipe
}

TEST_F (HiddenTreeTest, EveryReloadRewritesTheRecipesAndRearmsTheChainDetectors)
{
    // Hidden values that differ from their layout defaults after construction were written by a recipe.
    const auto recipe = hiddenValues (processor);
    // A recipe value that happens to equal its layout default is not listed here. It is still
    // covered, because the whole map is compared after each reload.
    juce::StringArray written;
    for (auto* parameter : processor.chainParams.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged->getValue() != ranged->getDefaultValue())
            written.add (idOf (parameter));
    }
    // At least one recipe value per owner, so the scramble below touches every chain's recipe.
    for (const char* owner : { "r1_", "bz_", "wd_", "outer_mbd.", "outer_eq.", "buzz_eq." })
        EXPECT_TRUE (std::any_of (written.begin(), written.end(), [owner] (const auto& id) { return id.startsWith (owner); }))
            << "no recipe value under " << owner;

    auto scramble = [&]
    {
        for (const auto& id : written)
            setHidden (processor, id, processor.chainParams.getParameter (id)->getValue() < 0.5f ? 1.0f : 0.0f);
        // Feeds each detector 10 so that it leaves its armed value. The armed-value checks after a
        // reload can then pass only if the reload re-arms it.
        processor.knubChain.knubDetector.hasMoved (10.0f);
        processor.buzzChain.erosAmountDetector.hasMoved (10.0f);
    };

    // Captured before any scramble, so restoring it is a real reload of the constructed state.
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const std::pair<const char*, std::function<void()>> reloads[] {
        { "resetChainParameters", [&] { processor.resetChainParameters(); } },
        { "preset load", [&] { processor.presetManager->selectPreset (0); } },
        { "state restore", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "rejected state block", [&] { processor.setStateInformation ("junk", 4); } },
    };
    for (const auto& [what, reload] : reloads)
    {
        SCOPED_TRACE (what);
        // Scrambling before each path stops one path from passing on the previous path's work.
        scramble();
        reload();
        // A path that misses even one hidden value, or leaves an extra ID, fails this whole-map
        // comparison.
        EXPECT_EQ (hiddenValues (processor), recipe);
        EXPECT_EQ (processor.knubChain.knubDetector.getLastValue(), MacroChangeDetector::armedValue);
        EXPECT_EQ (processor.buzzChain.erosAmountDetector.getLastValue(), MacroChangeDetector::armedValue);
    }
}

TEST_F (HiddenTreeTest, TheFiveDispParametersKeepTheirDefaultsWhateverTheUserDoes)
{
    // Moves every published parameter to 0.9 normalised. The preset and state round trip that
    // follows must still not reach the disp_ values.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.9f);
    processor.presetManager->selectPreset (0);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    const std::pair<const char*, float> disp[] { { "disp_q", 16.0f }, { "disp_env", 3.5f }, { "disp_atk", 6.0f },
                                                 { "disp_rel", 200.0f }, { "disp_zap", 20.0f } };
    for (const auto& [id, value] : disp)
        EXPECT_FLOAT_EQ (hidden (processor, id), value) << id;
}
