/*
 * Checks the Wide chain recipe against its design: stored values, the state of every polarity
 * switch, and a full overwrite of a tree whose parameters were all moved first. makeWideTree
 * builds a fresh tree from the full Wide layout for each test, idOf reads a parameter's string ID,
 * and isUnwritten marks the parameters the design leaves alone by their local-name suffix. Design
 * values are compared after snappedPlain so they match the step the tree keeps, and a few are then
 * also checked as exact stored numbers.
 */
#include <gtest/gtest.h>

#include "chains/WideChain.h"
#include "chains/WideChainRecipe.h"
#include "support/ModuleHarness.h"
#include "support/SnappedValue.h"

#include <cmath>
#include <map>

using qfn::addWideChainParameters;
using qfn::loadWideChainRecipe;

namespace
{
using qfn::test::ModuleHarness;

// Each call gives an independent tree, so tests that compare two trees never share state.
ModuleHarness makeWideTree()
{
    return ModuleHarness ([] (auto& layout) { addWideChainParameters (layout); });
}

// Reads the string ID that the tree and the harness use to address the parameter.
juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
}

struct StoredWideCase
{
    const char* id;
    float plain; // as the design states it; the tree keeps it on the parameter's step
};

// Values the recipe should leave in a fresh tree, as plain values before snapping, covering the
// five equalisers, the shifters, chorus, delay, flangers and utilities.
const StoredWideCase wideDesignValues[] = {
    // Type codes: the design's 1 is "LC 12" (index 0), its 0 is "LC 48" (index 1).
    { "wd_dry_eq_band1_type", 0.0f }, { "wd_dry_eq_band1_on", 0.0f }, { "wd_dry_eq_band1_freq", 121.1374f },
    { "wd_sh_eq_band1_type", 1.0f }, { "wd_ens_eq_band1_type", 1.0f }, { "wd_del_eq_band1_type", 1.0f }, { "wd_pf_eq_band1_type", 1.0f },
    { "wd_dry_eq_band4_type", 5.0f }, { "wd_dry_eq_band4_gain", 2.381f }, { "wd_dry_eq_band4_q", 1.341641f },
    { "wd_sh_eq_band2_gain", -8.5537f }, { "wd_sh_eq_band8_type", 6.0f }, { "wd_sh_eq_band8_on", 1.0f }, { "wd_sh_eq_band8_q", 0.268342f },
    { "wd_ens_eq_band3_gain", -9.0496f }, { "wd_ens_eq_band8_freq", 16322.99f }, { "wd_ens_eq_band8_q", 0.104385f },
    { "wd_del_eq_band4_gain", 4.0909f }, { "wd_del_eq_band8_on", 0.0f }, { "wd_pf_eq_band3_gain", -10.0413f },
    { "wd_pf_eq_band8_q", 0.1f }, { "wd_pf_eq_band5_on", 0.0f }, { "wd_pf_eq_band6_freq", 10000.0f },
    { "wd_dry_eq_mode", 0.0f }, { "wd_pf_eq_outGain", 0.0f }, { "wd_ens_eq_adaptiveQ", 1.0f },

    { "wd_sh0_spread", 10.79999f }, { "wd_sh1_window", 2.448242f }, { "wd_sh2_spread", 9.111118f }, { "wd_sh3_window", 2.0f },
    { "wd_sh3_coarse", 0.0f }, { "wd_sh0_dryWet", 100.0f },

    { "wd_ens_cho_mode", 1.0f }, { "wd_ens_cho_rate", 0.833096f }, { "wd_ens_cho_amount", 66.6667f }, { "wd_ens_cho_hpFreq", 187.8048f },
    { "wd_ens_cho_output", 6.0206f }, { "wd_ens_cho_delayMs", 1.0f }, { "wd_ens_cho_tapCount", 0.0f }, { "wd_ens_cho_dryWet", 100.0f },

    { "wd_del_dly_timeL", 15.0f }, { "wd_del_dly_timeR", 20.0f }, { "wd_del_dly_feedback", 0.0f }, { "wd_del_dly_stereoLink", 0.0f },
    { "wd_del_dly_filterWidth", 9.0f },

    { "wd_pf0_mode", 1.0f }, { "wd_pf0_amount", 5.5556f }, { "wd_pf1_amount", 7.9365f }, { "wd_pf0_modFreq", 1.143721f },
    { "wd_pf1_flangerTime", 4.751991f }, { "wd_pf0_centerFreq", 899.9998f }, { "wd_pf1_spread", 45.0f }, { "wd_pf0_notches", 4.0f },
    { "wd_pf0_invertWet", 0.0f }, { "wd_pf1_invertWet", 1.0f }, { "wd_pf1_dryWet", 100.0f },

    { "wd_tr_util0_gain", -0.9999991f }, { "wd_tr_util0_width", 100.0f }, { "wd_tr_util1_width", 120.0f }, { "wd_tr_util1_bassMono", 0.0f },
    { "wd_sh_util_gain", 0.0f }, { "wd_pf_util_bassMonoFreq", 120.0f }, { "wd_del_util1_phaseL", 1.0f }, { "wd_ens_util_channelMode", 0.0f },
};

// Parameters the design leaves alone: whatever they hold survives a recipe run.
const juce::StringArray unwrittenLocalIds { "offsetDeg", "shape", "lfoRate", "lfoShape", "lfoDelayAmt", "lfoFiltAmt",
                                            "safeBassFreq", "stageOrder", "stageQ", "midSideMode", "midSide", "bassMonoAudition" };

// Matches on the suffix together with its underscore, so wd_ens_cho_offsetDeg counts as unwritten
// through offsetDeg, while an id that merely ends in the same letters without an underscore before
// them does not.
bool isUnwritten (const juce::String& id)
{
    for (const auto& local : unwrittenLocalIds)
        if (id.endsWith ("_" + local))
            return true;
    return false;
}
} // namespace

TEST (WideChainRecipe, StoresTheDesignValues)
{
    auto harness = makeWideTree();
    loadWideChainRecipe (harness.getState());

    // Each design value is compared as the tree would snap it, so the parameter's step, not the
    // digits written in the table, decides the result.
    for (const auto& c : wideDesignValues)
        EXPECT_FLOAT_EQ (harness.get (c.id), qfn::test::snappedPlain (harness.getState(), c.id, c.plain)) << c.id;

    // The stored values the chain's behaviour rests on, stated as the tree keeps them.
    EXPECT_EQ (harness.get ("wd_tr_util0_gain"), -1.0f);
    // Exact checks that do not go through snappedPlain: the gain's -0.9999991 is held as -1, and
    // the chorus delay and the second utility's width land exactly on their stated values.
    EXPECT_EQ (harness.get ("wd_ens_cho_delayMs"), 1.0f);
    EXPECT_EQ (harness.get ("wd_tr_util1_width"), 120.0f);
}

// Turns every phase switch on before loading, so any switch the recipe fails to write back to 0
// shows up as an extra inversion.
TEST (WideChainRecipe, OnlyTheDelayBranchInvertsAPolarity)
{
    auto harness = makeWideTree();
    for (auto* parameter : harness.getState().processor.getParameters())
    {
        const auto id = idOf (parameter);
        if (id.endsWith ("_phaseL") || id.endsWith ("_phaseR"))
            harness.set (id, 1.0f); // every switch on before the recipe
    }
    loadWideChainRecipe (harness.getState());

    auto inverted = 0;
    for (auto* parameter : harness.getState().processor.getParameters())
    {
        const auto id = idOf (parameter);
        if (id.endsWith ("_phaseL") || id.endsWith ("_phaseR"))
        {
            // Only wd_del_util1_phaseL is expected at 1; every other _phaseL and _phaseR switch
            // must be cleared to 0.
            const auto expected = id == "wd_del_util1_phaseL" ? 1.0f : 0.0f;
            EXPECT_EQ (harness.get (id), expected) << id;
            // Values above 0.5 count as inverted, so the final count of 1 also fails if more than
            // one switch is left set.
            inverted += harness.get (id) > 0.5f ? 1 : 0;
        }
    }
    EXPECT_EQ (inverted, 1);
}

// A fresh tree loaded once is the reference; a second tree, with every parameter moved and the
// recipe then loaded twice, must match it on every written id.
TEST (WideChainRecipe, OverwritesWhateverTheModulesHeldAndRepeatsIdentically)
{
    auto fresh = makeWideTree();
    loadWideChainRecipe (fresh.getState());

    // A tree whose every parameter was moved away from its default before the recipe runs twice.
    auto scribbled = makeWideTree();
    std::map<juce::String, float> before;
    for (auto* parameter : scribbled.getState().processor.getParameters())
    {
        // 0.37 is a normalised position, so each parameter moves to 37% of its range; the plain
        // value it lands on is recorded for checking the untouched parameters later.
        parameter->setValueNotifyingHost (0.37f);
        before[idOf (parameter)] = scribbled.get (idOf (parameter));
    }
    // Loading twice checks that a repeated load leaves the same stored values as a single load on
    // a fresh tree.
    loadWideChainRecipe (scribbled.getState());
    loadWideChainRecipe (scribbled.getState());

    auto written = 0;
    for (auto* parameter : fresh.getState().processor.getParameters())
    {
        const auto id = idOf (parameter);
        // Parameters outside the design must still hold their scribbled values, which shows the
        // recipe does not reset them to their defaults.
        if (isUnwritten (id))
        {
            EXPECT_EQ (scribbled.get (id), before[id]) << id << " is not part of the design";
            continue;
        }
        EXPECT_EQ (scribbled.get (id), fresh.get (id)) << id;
        // Counting the written ids ties the test to the expected total of 369, so a parameter
        // added to or dropped from any set changes the count.
        ++written;
    }
    // 5 equalisers x 43, 4 shifters x 4, 8 utilities x 11, the chorus's 14, the delay's 10, 2 flangers x 13
    EXPECT_EQ (written, 5 * 43 + 4 * 4 + 8 * 11 + 14 + 10 + 2 * 13);
}
