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
    const auto ticksPerSecond = qfn::platform::highResolutionTicksPerSecond();
    ASSERT_GE (ticksPerSecond, 1000000); // at least microsecond resolution

    const auto ms0 = qfn::platform::millisecondCounter();
    const auto ticks0 = qfn::platform::highResolutionTicks();
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    const auto elapsedMs = qfn::platform::millisecondCounter() - ms0; // unsigned difference survives a wrap
    const auto elapsedTicksMs = (double) (qfn::platform::highResolutionTicks() - ticks0) * 1000.0 / (double) ticksPerSecond;

    // A loaded machine may oversleep, never undersleep; allow 1 ms for the counter's truncation.
    EXPECT_GE (elapsedMs, 29u);
    EXPECT_LT (elapsedMs, 2000u);
    EXPECT_GE (elapsedTicksMs, 30.0);
    EXPECT_NEAR (elapsedTicksMs, (double) elapsedMs, 2.0); // the two clocks agree
}
} // namespace
