/*
 * Checks the saved parameter id list: 55 base ids, then 16 dry mirrors from index 55, 71 entries
 * in all, and that every call returns the same list object.
 */
#include <gtest/gtest.h>

#include "processor/SavedParameterIds.h"

TEST (SavedParameterIds, BaseListThenDryMirrorsWithDryGainTwice)
{
    const auto& ids = getSavedParameterIds();
    ASSERT_EQ (ids.size(), 71);
    EXPECT_EQ (ids[0], "wd_wide");
    EXPECT_EQ (ids[54], "tight_on");

    const juce::StringArray mirrors { "dry_gain", "dry_hp", "dry_lp", "dry_hp_slope", "dry_lp_slope", "dry_eq1_freq",
                                      "dry_eq1_gain", "dry_eq1_q", "dry_eq2_freq", "dry_eq2_gain", "dry_eq2_q",
                                      "dry_eq_on", "dry_hp_res", "dry_lp_res", "dry_hp_shelf", "dry_lp_shelf" };
    for (int i = 0; i < mirrors.size(); ++i)
        EXPECT_EQ (ids[55 + i], mirrors[i]);

    // removeDuplicates (false) compares case-sensitively, so 71 shrinking to 70 means one id
    // occurs twice.
    auto distinct = ids;
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), 70);
    EXPECT_EQ (&ids, &getSavedParameterIds());
}
