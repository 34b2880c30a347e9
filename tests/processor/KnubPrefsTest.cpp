/*
 * Tests the settings store that KnubPrefs::get hands out as a shared pointer. The tests cover
 * where its file lives, how overlapping holders share one instance, and when changes reach disk:
 * one second after the last change, or when the last holder lets go. They also cover the XML
 * properties format it writes and reads, including files made by juce::PropertiesFile, and the
 * size and character limits it enforces. Unreadable files are moved aside to ui.settings.bad, and
 * a missing config home keeps values in memory only. Most tests hold the store inside a block, let
 * it go to force the write, then call get again to reread from disk.
 */
#include <gtest/gtest.h>

#include "presets/OutsideXml.h"
#include "processor/KnubPrefs.h"
#include "support/HangBound.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using qfn::KnubPrefs;

namespace
{
// Every test runs between two clears of the config folder, so no settings file or set-aside copy
// from another test can be read by the first get.
class KnubPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override { qfn::test::TestEnvironment::clearConfigFolder(); }
    void TearDown() override { qfn::test::TestEnvironment::clearConfigFolder(); }

    static juce::File expectedFile()
    {
        // Built from the test root, not from KnubPrefs::settingsFile, so the first test checks the
        // store's own path against an independent expectation.
        return juce::File (qfn::test::TestEnvironment::root())
            .getChildFile ("config/Quillfern/KNUB/ui.settings");
    }
};

TEST_F (KnubPrefsTest, LivesInTheConfigFolderUnderQuillfernKnub)
{
    // Asking for the path alone must match the file the store later uses.
    EXPECT_EQ (KnubPrefs::settingsFile(), expectedFile());

    // The folder is made on first use, even before anything is written.
    auto prefs = KnubPrefs::get();
    // Taking a holder creates the parent folder, but the file itself only appears once something
    // is saved.
    EXPECT_TRUE (expectedFile().getParentDirectory().isDirectory());
    EXPECT_FALSE (expectedFile().exists());
}

// Two get calls while both holders are alive must return the same object, and a value set through
// one is seen through the other without any disk round trip.
TEST_F (KnubPrefsTest, OverlappingHoldersShareOneInstanceAndTheLastReleaseWrites)
{
    auto first = KnubPrefs::get();
    auto second = KnubPrefs::get();
    ASSERT_EQ (first.get(), second.get());

    first->file->setValue (qfn::settingsKeys::themeName, "HEAT");
    // Releasing one of two holders must not write, since the shared instance is still alive.
    first.reset();
    EXPECT_FALSE (expectedFile().exists()) << "written while a holder still had the store";
    EXPECT_EQ (second->file->getValue (qfn::settingsKeys::themeName), "HEAT");

    second.reset();
    // Releasing the last holder is what writes the file.
    ASSERT_TRUE (expectedFile().existsAsFile());

    // A later user gets a new instance that reads what the last writer left on disk.
    auto later = KnubPrefs::get();
    // With no holder left, get builds a fresh instance, and it loads from the file just written.
    EXPECT_EQ (later->file->getValue (qfn::settingsKeys::themeName), "HEAT");
}

// ManualClock replaces real time, so the one-second delay is measured on the test's clock, not on
// how long pumping the messages takes.
TEST_F (KnubPrefsTest, AChangeIsWrittenOneSecondLaterWhileStillHeld)
{
    qfn::test::ManualClock clock;
    auto prefs = KnubPrefs::get();
    prefs->file->setValue (qfn::settingsKeys::vfxHz, 30);

    // However long the machine takes, nothing is written until the clock has moved a whole second.
    clock.advanceMs (999.0);
    // Pumping for 150 ms lets the store's periodic check run several times, but the manual clock
    // still reads 999 ms, so no write may happen.
    qfn::test::pumpMessagesFor (150); // several of the store's checks
    EXPECT_FALSE (expectedFile().exists());

    // A later change starts the second again.
    prefs->file->setValue (qfn::settingsKeys::vfxHz, 60);
    // After the second change the clock is at 1998 ms, but only 999 ms have passed since the
    // latest change, so the delay restarts from each change.
    clock.advanceMs (999.0);
    qfn::test::pumpMessagesFor (150);
    EXPECT_FALSE (expectedFile().exists());

    // One more millisecond completes 1000 ms since the last change, and the write should follow on
    // the next check.
    clock.advanceMs (1.0);
    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([] { return expectedFile().existsAsFile(); }));
    // A completed timed write clears the dirty flag, and the file holds the later value 60, not
    // 30.
    EXPECT_FALSE (prefs->file->needsToBeSaved());
    EXPECT_TRUE (expectedFile().loadFileAsString().contains ("\"60\""));
}

TEST_F (KnubPrefsTest, WritesTheXmlPropertiesFormat)
{
    {
        // The block ends by releasing the only holder, which writes the three values.
        auto prefs = KnubPrefs::get();
        prefs->file->setValue (qfn::settingsKeys::vfxEnabled, false);
        prefs->file->setValue (qfn::settingsKeys::editorScale, 1.5);
        prefs->file->setValue (qfn::settingsKeys::legacyDefaultState, "<Parameters><PARAM id=\"knub\" value=\"12\"/></Parameters>");
    }

    const auto xml = juce::parseXML (expectedFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    auto* vfx = xml->getChildByAttribute ("name", "vfxEnabled");
    ASSERT_NE (vfx, nullptr);
    EXPECT_EQ (vfx->getTagName(), "VALUE");
    // A false bool is written as the text "0" in the val attribute of a VALUE element.
    EXPECT_EQ (vfx->getStringAttribute ("val"), "0");

    auto* scale = xml->getChildByAttribute ("name", "editorScale");
    ASSERT_NE (scale, nullptr);
    EXPECT_DOUBLE_EQ (scale->getDoubleAttribute ("val"), 1.5);

    // XML text is stored as escaped text like any other value, never as markup.
    auto* state = xml->getChildByAttribute ("name", "defaultState");
    ASSERT_NE (state, nullptr);
    // The XML text stays an escaped attribute value, with no child elements under VALUE.
    EXPECT_EQ (state->getNumChildElements(), 0);
    EXPECT_EQ (state->getStringAttribute ("val"), "<Parameters><PARAM id=\"knub\" value=\"12\"/></Parameters>");

    auto reread = KnubPrefs::get();
    EXPECT_FALSE (reread->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
    EXPECT_DOUBLE_EQ (reread->file->getDoubleValue (qfn::settingsKeys::editorScale, 1.0), 1.5);
    EXPECT_EQ (reread->file->getValue (qfn::settingsKeys::legacyDefaultState), "<Parameters><PARAM id=\"knub\" value=\"12\"/></Parameters>");
}

// The file is written by juce::PropertiesFile itself with storeAsXML, and then read both by the
// store and by a plain PropertiesFile as the reference.
TEST_F (KnubPrefsTest, FilesWrittenByEarlierReleasesLoadWithIdenticalValues)
{
    // Earlier releases wrote the file with the framework's properties class, XML text as a child
    // element. Every key a release ever wrote, with the kinds of value it held.
    const std::map<juce::String, juce::var> written {
        { "themeName", "GLACIER" }, { "theme", 2 }, { "vfxEnabled", false }, { "vfxHz", 30 },
        { "defaultPreset", "My Default" }, { "factorySeeded", true },
        { "defaultState", "<Parameters><PARAM id=\"knub\" value=\"12.5\"/><PARAM id=\"buzz\" value=\"3\"/></Parameters>" },
        { "tooltips", false }, { "editorScale", 1.37 }, { "advancedOpen", false },
        { "odd & <text>", juce::String::fromUTF8 ("\"quoted\" \xC3\x9C" "ber\nline") },
    };
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile old (expectedFile(), options);
        for (const auto& [key, value] : written)
            old.setValue (key, value);
        ASSERT_TRUE (old.save());
    }
    const auto before = expectedFile().loadFileAsString();
    ASSERT_TRUE (before.contains ("<Parameters>")) << "the old writer stored the XML text as an element";

    juce::PropertiesFile::Options options;
    // Default options for the reference reader; it only needs to read the existing file for
    // comparison.
    juce::PropertiesFile reference (expectedFile(), options); // the old reader, for comparison

    auto prefs = KnubPrefs::get();
    // Key count must match exactly: no key is dropped, and none is added on load.
    EXPECT_EQ (prefs->file->getAllProperties().size(), (int) written.size());
    for (const auto& [key, value] : written)
        EXPECT_EQ (prefs->file->getValue (key), reference.getValue (key)) << key;
    // Read under the names the code uses: each name still spells the key that the old file holds.
    EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::themeName), "GLACIER");
    // legacyThemeIndex must still spell "theme", the key holding the integer 2.
    EXPECT_EQ (prefs->file->getIntValue (qfn::settingsKeys::legacyThemeIndex, 0), 2);
    EXPECT_FALSE (prefs->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
    EXPECT_EQ (prefs->file->getIntValue (qfn::settingsKeys::vfxHz, 0), 30);
    EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::defaultPreset), "My Default");
    EXPECT_TRUE (prefs->file->getBoolValue (qfn::settingsKeys::factorySeeded, false));
    EXPECT_FALSE (prefs->file->getBoolValue (qfn::settingsKeys::tooltips, true));
    EXPECT_DOUBLE_EQ (prefs->file->getDoubleValue (qfn::settingsKeys::editorScale, 1.0), 1.37);
    EXPECT_FALSE (prefs->file->getBoolValue (qfn::settingsKeys::advancedOpen, true));
    // The XML text, stored as a child element by the old writer, comes back as a string that
    // parses to a tree whose first child keeps value 12.5.
    const auto legacyState = juce::ValueTree::fromXml (prefs->file->getValue (qfn::settingsKeys::legacyDefaultState));
    EXPECT_EQ (legacyState.getChild (0)["value"].toString(), "12.5");
    // Loading an old-format file must not mark the store dirty, so release leaves the bytes
    // untouched.
    EXPECT_FALSE (prefs->file->needsToBeSaved());
    prefs.reset();
    EXPECT_EQ (expectedFile().loadFileAsString(), before) << "read, not rewritten";
}

// A flat document of 1100 VALUE elements; after one extra key is set and written, rereading must
// find all 1101.
TEST_F (KnubPrefsTest, AFlatFileWithManyKeysLoadsAndKeepsThem)
{
    juce::XmlElement document ("PROPERTIES");
    for (int i = 0; i < 1100; ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", "key" + juce::String (i));
        value->setAttribute ("val", i);
    }
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (document.writeTo (expectedFile()));

    {
        auto prefs = KnubPrefs::get();
        EXPECT_EQ (prefs->file->getIntValue ("key0", -1), 0);
        EXPECT_EQ (prefs->file->getIntValue ("key1099", -1), 1099);
        prefs->file->setValue (qfn::settingsKeys::themeName, "HEAT");
    }

    auto reread = KnubPrefs::get();
    EXPECT_EQ (reread->file->getAllProperties().size(), 1101);
    EXPECT_EQ (reread->file->getIntValue ("key777", -1), 777);
    EXPECT_EQ (reread->file->getValue (qfn::settingsKeys::themeName), "HEAT");
}

// Each value is set under its own key and read back after a write and a fresh load. The values
// include nested tags, entities, a processing instruction, a CDATA terminator, 2000 opening
// brackets and a 4-byte UTF-8 emoji; each must read back exactly.
TEST_F (KnubPrefsTest, ValuesAreStoredAsTextAndNeverReadAsMarkup)
{
    // What a user scheme's name could hold before names were checked, and any other text.
    const juce::StringArray values { "<a><b/></a>", "<KnubState>&amp;x;</KnubState>", "<?x?>y", "<a  x='1'/>",
                                     juce::String::repeatedString ("<", 2000), "&#x", "a]]>b",
                                     juce::String::fromUTF8 ("\xC3\x9C" "ber Bass \xF0\x9F\x8E\xB9") };
    {
        auto prefs = KnubPrefs::get();
        for (int i = 0; i < values.size(); ++i)
            prefs->file->setValue ("text" + juce::String (i), values[i]);
        prefs->file->setValue (qfn::settingsKeys::themeName, "HEAT");
    }

    auto reread = KnubPrefs::get();
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ (reread->file->getValue ("text" + juce::String (i)), values[i]) << i;
    EXPECT_EQ (reread->file->getValue (qfn::settingsKeys::themeName), "HEAT");
}

TEST_F (KnubPrefsTest, CharactersXmlCannotCarryAreLeftOutSoTheFileStillReads)
{
    {
        auto prefs = KnubPrefs::get();
        // The value mixes control character 1 and U+FFFE, which XML cannot carry, with a tab,
        // which it can.
        prefs->file->setValue (qfn::settingsKeys::themeName, juce::String ("a") + juce::String::charToString (1) + "b"
                                                + juce::String::charToString (0xFFFE) + "c\td");
        prefs->file->setValue (qfn::settingsKeys::vfxHz, 30);
    }
    auto reread = KnubPrefs::get();
    // Only the two uncarriable characters are dropped, so "a", 1, "b", U+FFFE, "c\td" reads back
    // as "abc\td"; the other key still loads.
    EXPECT_EQ (reread->file->getValue (qfn::settingsKeys::themeName), "abc\td");
    EXPECT_EQ (reread->file->getIntValue (qfn::settingsKeys::vfxHz, 0), 30);
}

TEST_F (KnubPrefsTest, AValueHoldingMixedMarkupReadsAsEmptyAndTheRestLoads)
{
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    // The value for "x" has element content mixing text and nested elements, followed by an
    // ordinary key.
    ASSERT_TRUE (expectedFile().replaceWithText (R"(<PROPERTIES><VALUE name="x"><a>t<b><c/></b></a></VALUE>)"
                                                 R"(<VALUE name="themeName" val="HEAT"/></PROPERTIES>)"));
    auto prefs = KnubPrefs::get();
    // The mixed value reads as an empty string rather than the supplied default, so the key exists
    // but its content is discarded.
    EXPECT_EQ (prefs->file->getValue ("x", "default"), "");
    EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::themeName), "HEAT");
}

/** Reads the settings file whole, as bytes. */
std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Raw bytes rather than a juce::String, so sizes compare in bytes and any multibyte UTF-8 is
    // checked as written.
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

TEST_F (KnubPrefsTest, AFileOfTheLargestReadableSizeIsWrittenBackReadable)
{
    // Exactly as large as the reader takes, in the compact form: thousands of keys and one value of
    // CJK text (three bytes a character in UTF-8), made up to the limit with ASCII.
    juce::StringPairArray values;
    values.set ("vfxEnabled", "1");
    values.set ("themeName", "HEAT");
    for (int i = 0; i < 5000; ++i)
        values.set ("key" + juce::String (i), juce::String (i));
    values.set ("notes", {});
    // First measure the text with "notes" empty, then fill the spare bytes with the 3-byte
    // character spare/3 times plus spare%3 ASCII x; a spare of 10 would give 3 characters (9
    // bytes) and one x.
    const auto spare = qfn::OutsideXml::maxBytes - qfn::SettingsFile::createText (values).size();
    const auto cjk = juce::String::repeatedString (juce::String::fromUTF8 ("\xE6\xBC\xA2"), (int) (spare / 3));
    values.set ("notes", cjk + juce::String::repeatedString ("x", (int) (spare % 3)));
    const auto original = qfn::SettingsFile::createText (values);
    // Confirms the padding reached the limit exactly, not one byte under or over.
    ASSERT_EQ (original.size(), qfn::OutsideXml::maxBytes);
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (expectedFile().replaceWithData (original.data(), original.size()));

    const auto aside = expectedFile().getSiblingFile ("ui.settings.bad");
    {
        auto prefs = KnubPrefs::get();
        ASSERT_EQ (prefs->file->getValue ("notes"), values["notes"]);
        prefs->file->setValue (qfn::settingsKeys::vfxEnabled, false); // "1" becomes "0": the same size
    }
    const auto written = fileBytes (expectedFile());
    EXPECT_EQ (written.size(), qfn::OutsideXml::maxBytes);
    // No numeric character references appear, so the CJK text is written as raw UTF-8; written as
    // references, it would grow past the limit.
    EXPECT_EQ (written.find ("&#"), std::string::npos) << "text is written as it is";

    {
        auto prefs = KnubPrefs::get();
        EXPECT_FALSE (aside.exists());
        EXPECT_FALSE (prefs->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
        EXPECT_EQ (prefs->file->getValue ("notes"), values["notes"]);
        EXPECT_EQ (prefs->file->getIntValue ("key4999", -1), 4999);

        // Two letters more would take the file over the limit: the file that reads stays.
        prefs->file->setValue (qfn::settingsKeys::themeName, "HEATED");
        // The save that would exceed maxBytes fails and leaves the store dirty, while the file on
        // disk keeps the last readable bytes.
        EXPECT_FALSE (prefs->file->save());
        EXPECT_TRUE (prefs->file->needsToBeSaved());
    }
    EXPECT_EQ (fileBytes (expectedFile()), written);

    auto restarted = KnubPrefs::get();
    // An oversized save is not treated as a damaged file, so nothing is set aside and the restart
    // reads the last good values.
    EXPECT_FALSE (aside.exists());
    EXPECT_EQ (restarted->file->getValue (qfn::settingsKeys::themeName), "HEAT");
    EXPECT_FALSE (restarted->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
    EXPECT_EQ (restarted->file->getValue ("notes"), values["notes"]);
}

TEST_F (KnubPrefsTest, TheCompactFormKeepsEveryCharacterAndLineBreak)
{
    const std::pair<const char*, juce::String> cases[] = {
        { "line ends", "a\nb\r\nc\rd" },
        { "tabs and spaces", " \t two  spaces\t" },
        { "markup", "<a href=\"x\">&amp;</a> > ]]>" },
        { "quotes", "'single' \"double\"" },
        { "letters of any script", juce::String::fromUTF8 ("\xC3\x9C" "ber \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x8E\xB8") },
    };
    {
        auto prefs = KnubPrefs::get();
        for (const auto& [key, value] : cases)
            prefs->file->setValue (key, value);
    }
    const auto written = fileBytes (expectedFile());
    // The compact form starts with the XML declaration, a newline, the PROPERTIES tag and the
    // first VALUE directly after it.
    EXPECT_EQ (written.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n<VALUE name=", 0), 0u);
    // No raw carriage return is written, yet the values containing \r\n and \r must read back
    // exactly.
    EXPECT_EQ (written.find ('\r'), std::string::npos);
    EXPECT_NE (written.find ("\xE6\xBC\xA2\xE5\xAD\x97"), std::string::npos);

    auto reread = KnubPrefs::get();
    for (const auto& [key, value] : cases)
        EXPECT_EQ (reread->file->getValue (key), value) << key;
}

// Pairs a trace label with raw bytes; std::string with explicit lengths keeps the embedded zero
// bytes of the binary cases.
struct UnreadableSettings
{
    const char* what;
    std::string bytes;
};

TEST_F (KnubPrefsTest, AFileThatCannotBeReadIsSetAsideWholeAndTheSessionStartsFromDefaults)
{
    const UnreadableSettings cases[] = {
        { "not closed", R"(<PROPERTIES><VALUE name="themeName" val="HEAT")" },
        { "self-referencing entity", R"(<!DOCTYPE x [<!ENTITY a "&&a;">]><PROPERTIES>&a;</PROPERTIES>)" },
        { "processing instruction", R"(<PROPERTIES><?x?>y<VALUE name="themeName" val="HEAT"/></PROPERTIES>)" },
        { "external entity", R"(<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES>&x;</PROPERTIES>)" },
        { "cut UTF-8 sequence", "<PROPERTIES><VALUE name=\"themeName\" val=\"HEAT\"/></PROPERTIES>\xE2\x82" },
        { "only a byte-order mark", "\xEF\xBB\xBF" },
        { "binary form", std::string ("PROP\x01\0\0\0\x09\0\0\0themeName\x04\0\0\0HEAT", 29) },
        { "compressed binary form", std::string ("CPRP\x78\x9c\x63\x60\0\0", 10) },
        { "deeply nested", "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 200000).toStdString() },
        { "larger than 1 MiB", "<PROPERTIES>" + std::string (1 << 20, ' ') + "</PROPERTIES>" },
        { "wrong root", R"(<SETTINGS><VALUE name="themeName" val="HEAT"/></SETTINGS>)" },
    };

    const auto aside = expectedFile().getSiblingFile ("ui.settings.bad");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        qfn::test::TestEnvironment::clearConfigFolder();
        ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (expectedFile().replaceWithData (c.bytes.data(), c.bytes.size()));

        {
            // The "deeply nested", "self-referencing entity" and "external entity" cases could
            // make a parser loop or block, so the call runs under expectNoHang.
            auto prefs = qfn::test::expectNoHang ([] { return KnubPrefs::get(); });
            EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::themeName), "");
            EXPECT_TRUE (prefs->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
            prefs->file->setValue (qfn::settingsKeys::vfxHz, 30);
        }

        // The damaged file is kept byte for byte; the session's change went to a new file.
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), c.bytes);
        // The released session's value is read back by a fresh instance from the new file.
        EXPECT_EQ (KnubPrefs::get()->file->getIntValue (qfn::settingsKeys::vfxHz, 0), 30);
    }
}

// The set-aside name already holds an earlier file, so the damaged file is not moved and nothing
// is saved. The session still works from memory, and both files keep their bytes after release.
TEST_F (KnubPrefsTest, WhenTheSetAsideNameIsTakenTheUnreadableFileIsLeftAloneAndNothingIsWritten)
{
    const auto hostile = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 200000);
    const auto aside = expectedFile().getSiblingFile ("ui.settings.bad");
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (expectedFile().replaceWithText (hostile));
    ASSERT_TRUE (aside.replaceWithText ("an earlier damaged file"));

    {
        auto prefs = KnubPrefs::get();
        EXPECT_TRUE (prefs->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
        prefs->file->setValue (qfn::settingsKeys::themeName, "HEAT");
        EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::themeName), "HEAT");
    }
    EXPECT_EQ (expectedFile().loadFileAsString(), hostile);
    EXPECT_EQ (aside.loadFileAsString(), "an earlier damaged file");
}

TEST_F (KnubPrefsTest, SomethingOtherThanAFileNamedLikeTheSettingsNeverBlocks)
{
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory());
    // A FIFO at the settings path: reading one blocks until a writer opens it, so the store must
    // avoid a plain blocking read.
    ASSERT_EQ (::mkfifo (expectedFile().getFullPathName().toRawUTF8(), 0600), 0);

    qfn::test::expectNoHang ([]
    {
        auto prefs = KnubPrefs::get();
        EXPECT_TRUE (prefs->file->getBoolValue (qfn::settingsKeys::vfxEnabled, true));
        prefs->file->setValue (qfn::settingsKeys::themeName, "HEAT");
    });
    // After the session ends, a later get reads back the value set during it.
    EXPECT_EQ (KnubPrefs::get()->file->getValue (qfn::settingsKeys::themeName), "HEAT");
}

TEST_F (KnubPrefsTest, ThreadsAskingAtOnceGetTheSameInstance)
{
    // Eight threads spin until all have started, then call get at nearly the same moment. Each
    // stores its result in its own slot, so the only shared state is the store itself.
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

    // Every slot must hold the same pointer, so simultaneous first calls create one instance.
    for (const auto& s : seen)
        EXPECT_EQ (s.get(), seen.front().get());
}

// Both variables are cleared for the block, leaving the store no folder to resolve: settingsFile
// returns an empty juce::File, set values live only in memory, and saveIfNeeded reports false.
TEST_F (KnubPrefsTest, UnknownRoamingFolderKeepsValuesInMemoryAndCreatesNothing)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Existence is recorded first, so a folder that was already there does not fail the test; only
    // a newly created one does.
    const bool rootHadFolder = juce::File ("/Quillfern").exists();
    const bool cwdHadFolder = cwd.getChildFile ("Quillfern").exists();
    {
        qfn::test::ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", std::nullopt);
        qfn::test::ScopedEnvironmentVariable home ("HOME", std::nullopt);
        EXPECT_EQ (KnubPrefs::settingsFile(), juce::File());

        auto prefs = KnubPrefs::get();
        prefs->file->setValue (qfn::settingsKeys::themeName, "VOID");
        EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::themeName), "VOID");
        EXPECT_FALSE (prefs->file->saveIfNeeded());
    }

    EXPECT_EQ (juce::File ("/Quillfern").exists(), rootHadFolder);
    EXPECT_EQ (cwd.getChildFile ("Quillfern").exists(), cwdHadFolder);
    // The test root's config folder is also checked, so a write cannot fall back to it.
    EXPECT_FALSE (juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config/Quillfern").exists());
}
} // namespace
