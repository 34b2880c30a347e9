/*
 * Checks the platform helpers: the roaming settings folder chosen from XDG_CONFIG_HOME and HOME,
 * whether a path exists, and the two clocks. Each roaming case sets both variables for the test's
 * scope, so one row's values don't carry into the next row. The clock tests compare the real tick
 * counter with the millisecond counter. They then install a manual nanosecond source with
 * useManualTime, and clear it with nullptr before the test ends so later readings come from the
 * real clock again.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/PathAttributes.h"
#include "platform/RoamingFolder.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <optional>
#include <thread>

namespace
{
// One row of the table. A nullopt leaves the variable unset, while an empty string sets it to
// empty; the rows show that both give the same answer.
struct RoamingCase
{
    std::optional<std::string> xdgConfigHome, home;
    std::string expected; // empty: the folder cannot be determined
};

class RoamingFolderTest : public ::testing::TestWithParam<RoamingCase> {};

TEST_P (RoamingFolderTest, FollowsXdgConfigHomeThenHome)
{
    const auto& c = GetParam();
    qfn::test::ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", c.xdgConfigHome);
    qfn::test::ScopedEnvironmentVariable home ("HOME", c.home);

    EXPECT_EQ (qfn::platform::roamingAppDataFolder().getFullPathName().toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, RoamingFolderTest, ::testing::Values (
    //           XDG_CONFIG_HOME         HOME                 expected
    RoamingCase { "/tmp/cfg",             "/home/someone",     "/tmp/cfg" },
    RoamingCase { "/tmp/cfg",             std::nullopt,        "/tmp/cfg" },
    RoamingCase { std::nullopt,           "/home/someone",     "/home/someone/.config" },
    RoamingCase { "",                     "/home/someone",     "/home/someone/.config" },
    RoamingCase { "relative/cfg",         "/home/someone",     "/home/someone/.config" }, // relative values are ignored
    RoamingCase { std::nullopt,           std::nullopt,        "" },
    RoamingCase { "",                     "",                  "" },
    RoamingCase { "relative/cfg",         "relative/home",     "" }));

// A plain file is written under the test root first, so both a folder and a file are seen to
// exist; a default juce::File counts as not existing.
TEST (PathAttributes, TellsWhatExists)
{
    const auto root = juce::File (qfn::test::TestEnvironment::root());
    const auto aFile = root.getChildFile ("path-attributes-probe.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    EXPECT_TRUE (qfn::platform::pathExists (root));
    EXPECT_TRUE (qfn::platform::pathExists (aFile));
    EXPECT_FALSE (qfn::platform::pathExists (root.getChildFile ("no-such-entry")));
    EXPECT_FALSE (qfn::platform::pathExists (juce::File()));
    aFile.deleteFile();
}

TEST (Clock, BothClocksAdvanceWithRealTime)
{
    // At 1,000,000 ticks per second or more, converting a tick span to milliseconds is exact to a
    // microsecond.
    const auto ticksPerSecond = qfn::platform::highResolutionTicksPerSecond();
    ASSERT_GE (ticksPerSecond, 1000000); // at least microsecond resolution
    auto ticksToMs = [ticksPerSecond] (std::int64_t ticks) { return (double) ticks * 1000.0 / (double) ticksPerSecond; };

    // Each millisecond reading is bracketed by two tick readings, so the comparison holds however
    // long the machine pauses between two reads.
    const auto before0 = qfn::platform::highResolutionTicks();
    const auto ms0 = qfn::platform::millisecondCounter();
    const auto after0 = qfn::platform::highResolutionTicks();
    // The 30 ms sleep is the lower bound that the outer tick span, after1 - before0, must reach.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    const auto before1 = qfn::platform::highResolutionTicks();
    const auto ms1 = qfn::platform::millisecondCounter();
    const auto after1 = qfn::platform::highResolutionTicks();

    const auto elapsedMs = (double) (ms1 - ms0); // unsigned difference survives a wrap
    EXPECT_GE (ticksToMs (after1 - before0), 30.0); // a loaded machine may oversleep, never undersleep
    EXPECT_GE (elapsedMs, ticksToMs (before1 - after0) - 1.0); // 1 ms for the counter's truncation
    EXPECT_LE (elapsedMs, ticksToMs (after1 - before0) + 1.0);
}

// Manual time reads a caller-owned atomic count of nanoseconds. Ticks equal the count, so
// 5,000,000,000 ns reads as 5,000,000,000 ticks. Milliseconds are the count divided by 1,000,000
// and truncated, so 5,001,500,000 ns reads as 5001.
TEST (Clock, ManualTimeStandsStillUntilMovedAndHandsBackToTheRealClock)
{
    std::atomic<std::int64_t> nanoseconds { 5'000'000'000 };
    qfn::platform::useManualTime (&nanoseconds);
    EXPECT_EQ (qfn::platform::highResolutionTicks(), 5'000'000'000);
    EXPECT_EQ (qfn::platform::millisecondCounter(), 5000u);
    // While manual time is in force, real sleeping moves neither clock.
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (qfn::platform::millisecondCounter(), 5000u);

    nanoseconds += 1'500'000; // 1.5 ms
    EXPECT_EQ (qfn::platform::highResolutionTicks(), 5'001'500'000);
    EXPECT_EQ (qfn::platform::millisecondCounter(), 5001u);

    // The atomic is a local, so the manual source is cleared here while it still exists;
    // afterwards ticks advance with real time again.
    qfn::platform::useManualTime (nullptr);
    const auto real = qfn::platform::highResolutionTicks();
    std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_GT (qfn::platform::highResolutionTicks(), real);
}
} // namespace
