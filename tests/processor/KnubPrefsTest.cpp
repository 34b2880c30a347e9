#include <gtest/gtest.h>

#include "processor/KnubPrefs.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
class KnubPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override { qfn::test::TestEnvironment::clearConfigFolder(); }
    void TearDown() override { qfn::test::TestEnvironment::clearConfigFolder(); }

    static juce::File expectedFile()
    {
        return juce::File (qfn::test::TestEnvironment::root())
            .getChildFile ("config/Quillfern/KNUB/ui.settings");
    }
};

TEST_F (KnubPrefsTest, LivesInTheConfigFolderUnderQuillfernKnub)
{
    EXPECT_EQ (KnubPrefs::settingsFile(), expectedFile());

    // The folder is made on first use, even before anything is written.
    auto prefs = KnubPrefs::get();
    EXPECT_TRUE (expectedFile().getParentDirectory().isDirectory());
    EXPECT_FALSE (expectedFile().exists());
}

TEST_F (KnubPrefsTest, OverlappingHoldersShareOneInstanceAndTheLastReleaseWrites)
{
    auto first = KnubPrefs::get();
    auto second = KnubPrefs::get();
    ASSERT_EQ (first.get(), second.get());

    first->file->setValue ("themeName", "HEAT");
    first.reset();
    EXPECT_FALSE (expectedFile().exists()) << "written while a holder still had the store";
    EXPECT_EQ (second->file->getValue ("themeName"), "HEAT");

    second.reset();
    ASSERT_TRUE (expectedFile().existsAsFile());

    // A later user gets a new instance that reads what the last writer left on disk.
    auto later = KnubPrefs::get();
    EXPECT_EQ (later->file->getValue ("themeName"), "HEAT");
}

TEST_F (KnubPrefsTest, AChangeIsWrittenAboutOneSecondLaterWhileStillHeld)
{
    // Deliver any timer callback still in flight from earlier tests' parameter trees: until it is
    // delivered the timer thread sleeps up to 300 ms and then counts that time against new timers.
    qfn::test::pumpMessagesFor (0);
    auto prefs = KnubPrefs::get();
    prefs->file->setValue ("vfxHz", 30);
    const auto start = juce::Time::getMillisecondCounter();

    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([] { return expectedFile().existsAsFile(); }, 3000));
    const auto elapsedMs = juce::Time::getMillisecondCounter() - start;
    // 1000 ms timer. The framework's timer thread charges a new timer with the time since its own
    // last wake-up (up to 100 ms, more on a loaded machine while a callback waits for delivery), so
    // the bound only separates "about a second later" from "at once".
    EXPECT_GE (elapsedMs, 600u);
    EXPECT_FALSE (prefs->file->needsToBeSaved());
}

TEST_F (KnubPrefsTest, WritesTheXmlPropertiesFormat)
{
    {
        auto prefs = KnubPrefs::get();
        prefs->file->setValue ("vfxEnabled", false);
        prefs->file->setValue ("editorScale", 1.5);
        prefs->file->setValue ("defaultState", "<Parameters><PARAM id=\"knub\" value=\"12\"/></Parameters>");
    }

    const auto xml = juce::parseXML (expectedFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    auto* vfx = xml->getChildByAttribute ("name", "vfxEnabled");
    ASSERT_NE (vfx, nullptr);
    EXPECT_EQ (vfx->getTagName(), "VALUE");
    EXPECT_EQ (vfx->getStringAttribute ("val"), "0");

    auto* scale = xml->getChildByAttribute ("name", "editorScale");
    ASSERT_NE (scale, nullptr);
    EXPECT_DOUBLE_EQ (scale->getDoubleAttribute ("val"), 1.5);

    // XML text is stored as a child element rather than an escaped attribute.
    auto* state = xml->getChildByAttribute ("name", "defaultState");
    ASSERT_NE (state, nullptr);
    EXPECT_FALSE (state->hasAttribute ("val"));
    ASSERT_NE (state->getChildByName ("Parameters"), nullptr);

    auto reread = KnubPrefs::get();
    EXPECT_FALSE (reread->file->getBoolValue ("vfxEnabled", true));
    EXPECT_DOUBLE_EQ (reread->file->getDoubleValue ("editorScale", 1.0), 1.5);
    EXPECT_TRUE (reread->file->getValue ("defaultState").contains ("knub"));
}

TEST_F (KnubPrefsTest, AFileThatDoesNotParseReadsAsDefaults)
{
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (expectedFile().replaceWithText ("<PROPERTIES><VALUE name=\"themeName\" val=\"HEAT\""));

    auto prefs = KnubPrefs::get();
    EXPECT_EQ (prefs->file->getValue ("themeName"), "");
    EXPECT_TRUE (prefs->file->getBoolValue ("vfxEnabled", true));
    EXPECT_EQ (prefs->file->getIntValue ("vfxHz", 0), 0);
}

TEST_F (KnubPrefsTest, AFileTooDeepToReadSafelyIsLeftAloneAndTheStoreRunsInMemory)
{
    // Deep enough to overflow the stack of the framework's recursive reader.
    const auto hostile = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 200000);
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (expectedFile().replaceWithText (hostile));

    {
        auto prefs = KnubPrefs::get();
        EXPECT_TRUE (prefs->file->getBoolValue ("vfxEnabled", true));
        prefs->file->setValue ("themeName", "HEAT");
        EXPECT_EQ (prefs->file->getValue ("themeName"), "HEAT");
    }
    EXPECT_EQ (expectedFile().loadFileAsString(), hostile);
}

TEST_F (KnubPrefsTest, ThreadsAskingAtOnceGetTheSameInstance)
{
    constexpr int numThreads = 8;
    auto keeper = KnubPrefs::get(); // the store is released here, on the message thread
    keeper.reset();

    std::atomic<int> ready { 0 };
    std::vector<std::shared_ptr<KnubPrefs>> seen (numThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i] {
            ++ready;
            while (ready.load() < numThreads)
                std::this_thread::yield();
            seen[(size_t) i] = KnubPrefs::get();
        });
    for (auto& t : threads)
        t.join();

    for (const auto& s : seen)
        EXPECT_EQ (s.get(), seen.front().get());
}

TEST_F (KnubPrefsTest, UnknownRoamingFolderKeepsValuesInMemoryAndCreatesNothing)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const bool rootHadFolder = juce::File ("/Quillfern").exists();
    const bool cwdHadFolder = cwd.getChildFile ("Quillfern").exists();
    {
        qfn::test::ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", std::nullopt);
        qfn::test::ScopedEnvironmentVariable home ("HOME", std::nullopt);
        EXPECT_EQ (KnubPrefs::settingsFile(), juce::File());

        auto prefs = KnubPrefs::get();
        prefs->file->setValue ("themeName", "VOID");
        EXPECT_EQ (prefs->file->getValue ("themeName"), "VOID");
        EXPECT_FALSE (prefs->file->saveIfNeeded());
    }

    EXPECT_EQ (juce::File ("/Quillfern").exists(), rootHadFolder);
    EXPECT_EQ (cwd.getChildFile ("Quillfern").exists(), cwdHadFolder);
    EXPECT_FALSE (juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config/Quillfern").exists());
}
} // namespace
