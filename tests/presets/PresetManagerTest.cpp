/*
 * Exercises the preset manager against a test harness holding the processor's parameters, with
 * preset files in a folder under the test root and settings in the shared prefs object. The
 * fixture's construct rebuilds harness and manager in the processor's start-up order. Calling it
 * again simulates a restart that keeps the files and settings. The config folder is cleared before
 * and after each test, so seeding, legacy migration and the default-preset setting start from
 * nothing. The tests cover seeding, listing order, save-name rules, replacement, the modified
 * mark, load hooks, value sanitising and the case where no folder exists.
 */
#include <gtest/gtest.h>

#include "presets/PresetManager.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterLayout.h"
#include "support/ModuleHarness.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <cmath>

using qfn::KnubPrefs;
using qfn::PresetManager;

namespace
{
// Seeding and listing both follow this order. User presets come after it.
const juce::StringArray factoryOrder { "Default", "Tectonic Thump", "Stick of Dynamite",
                                       "Plasma Cannon", "Crispy Lungs", "Kaboom Casserole" };

class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { qfn::test::TestEnvironment::clearConfigFolder(); }

    // The manager goes first because it holds the harness's state and listens to its tree.
    // Destroying the harness first would leave it pointing at freed state.
    void TearDown() override
    {
        manager.reset();
        harness.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    /** What a processor's constructor does: seed, rescan, listen, migrate, apply the default. */
    PresetManager& construct()
    {
        // Resetting the old manager first removes it before the old harness it listens to is
        // replaced on the next line.
        manager.reset();
        harness = std::make_unique<qfn::test::ModuleHarness> (qfn::test::addProcessorParameters);
        manager = std::make_unique<PresetManager> (harness->getState());
        manager->seedFactoryPresets();
        manager->rescanPresets();
        harness->getState().state.addListener (manager.get());
        manager->migrateLegacyDefault();
        // The setting must name a listed preset exactly, else the first entry is chosen. With an
        // empty list, selectPreset (0) selects nothing and the index stays -1.
        if (! manager->selectPresetByName (KnubPrefs::get()->file->getValue (qfn::settingsKeys::defaultPreset)))
            manager->selectPreset (0);
        return *manager;
    }

    static juce::File presetsFolder()
    {
        // Presets are expected in this folder below the test environment's root, and the tests
        // read and write it directly.
        return juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config/Vondrel/KNUB/Presets");
    }

    static void writePreset (const juce::String& name, const juce::String& xmlText)
    {
        presetsFolder().createDirectory();
        // An ASSERT inside a void helper ends only the helper, not the calling test.
        ASSERT_TRUE (presetsFolder().getChildFile (name + ".xml").replaceWithText (xmlText));
    }

    /** The files of the preset folder whose name without extension is `name` ignoring case. */
    static juce::Array<juce::File> filesNamed (const juce::String& name)
    {
        juce::Array<juce::File> found;
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false))
            if (file.getFileNameWithoutExtension().equalsIgnoreCase (name))
                found.add (file);
        return found;
    }

    float value (const char* id) const { return harness->get (id); }

    /** Sets a parameter as the editor would, then lets the tree pick it up (its timer does so). */
    void change (const char* id, float plainValue)
    {
        harness->set (id, plainValue);
        harness->getState().copyState();
    }

    std::unique_ptr<qfn::test::ModuleHarness> harness;
    std::unique_ptr<PresetManager> manager;
};

TEST_F (PresetManagerTest, FirstStartWritesTheFactoryPresetsListsThemAndAppliesDefault)
{
    // First start: no seeded flag and an empty folder, so all six factory files are written and
    // the flag is set.
    auto& pm = construct();

    for (const auto& name : factoryOrder)
        EXPECT_TRUE (presetsFolder().getChildFile (name + ".xml").existsAsFile()) << name;
    EXPECT_TRUE (KnubPrefs::get()->file->getBoolValue (qfn::settingsKeys::factorySeeded, false));
    EXPECT_EQ (pm.presetNames(), factoryOrder);
    EXPECT_EQ (pm.getCurrentIndex(), 0);
    EXPECT_EQ (pm.currentPresetName(), "Default");
    EXPECT_FALSE (pm.isModified());
}

TEST_F (PresetManagerTest, PresetFilesAreTheFrameworksXmlTextWithOneParamPerParameter)
{
    construct();
    const auto file = presetsFolder().getChildFile ("Default.xml");
    const auto text = file.loadFileAsString();
    // The framework writes a CRLF after the header, so the start of the file is checked byte for
    // byte.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), harness->getState().state.getType().toString()); // "Parameters" in the processor
    // One PARAM per processor parameter, so a preset records every parameter and not just the
    // changed ones.
    EXPECT_EQ (xml->getNumChildElements(), harness->getState().processor.getParameters().size());
    for (auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_TRUE (param->hasAttribute ("id") && param->hasAttribute ("value"));
    }
    EXPECT_NEAR (xml->getChildByAttribute ("id", "dry_wet")->getDoubleAttribute ("value"), 3.9, 1.0e-6);
}

// The eight parameters each factory preset sets. Anything not listed is expected at its layout
// default.
struct FactoryValues { const char* name; float knub, buzz, wdWide, disp, dispFreq, shift, shiftFreq, dryWet; };

TEST_F (PresetManagerTest, EachFactoryPresetAppliesItsEightValuesOverTheDefaults)
{
    const FactoryValues table[] = {
        { "Default",            44,   25,  22,   0, 1500, 64.0f, 250, 3.9f },
        { "Tectonic Thump",    127,    0,  64, 127,  900, 64.0f, 250, 20.0f },
        { "Stick of Dynamite", 110,    0,  32, 127, 4500, 64.0f, 250, 3.9f },
        { "Plasma Cannon",     100,   40, 127,  90, 1500, 67.7f, 400, 3.9f },
        { "Crispy Lungs",       90,  110,   0,   0, 1500, 64.0f, 250, 10.0f },
        { "Kaboom Casserole",   50,    0,  16,  60,  700, 61.4f, 180, 3.9f },
    };

    auto& pm = construct();
    // Moving mix away from 100 first shows that each load puts unlisted parameters back to their
    // defaults (mix 100, bypass 0, in_hp_slope 2) rather than leaving them.
    change ("mix", 20.0f);
    for (const auto& row : table)
    {
        ASSERT_TRUE (pm.selectPresetByName (row.name));
        const std::pair<const char*, float> expected[] = { { "knub", row.knub }, { "buzz", row.buzz }, { "wd_wide", row.wdWide },
                                                           { "disp", row.disp }, { "disp_freq", row.dispFreq }, { "shift", row.shift },
                                                           { "shift_freq", row.shiftFreq }, { "dry_wet", row.dryWet },
                                                           { "mix", 100.0f }, { "bypass", 0.0f }, { "in_hp_slope", 2.0f } };
        for (const auto& [id, v] : expected)
            EXPECT_NEAR (value (id), v, 1.0e-4) << row.name << ": " << id; // 1e-4: float grid snapping
    }
}

TEST_F (PresetManagerTest, SeedingHappensOnceAndNeverOverwritesOrRestores)
{
    construct();
    // Between starts the user deletes one factory preset and rewrites another. The seeded flag
    // must keep the second start from writing either back.
    ASSERT_TRUE (presetsFolder().getChildFile ("Crispy Lungs.xml").deleteFile());
    presetsFolder().getChildFile ("Default.xml").replaceWithText (R"(<Parameters><PARAM id="knub" value="1"/></Parameters>)");

    auto& pm = construct();
    EXPECT_FALSE (presetsFolder().getChildFile ("Crispy Lungs.xml").exists());
    EXPECT_FALSE (pm.presetNames().contains ("Crispy Lungs"));
    EXPECT_FLOAT_EQ (value ("knub"), 1.0f); // the user's edit of "Default" stands
}

TEST_F (PresetManagerTest, AUserFileNamedLikeAFactoryPresetInOtherCaseBlocksIt)
{
    // A user file that differs only in case occupies the factory name, so that factory file is
    // never written. The user's file is listed among the user presets, not in the factory slot.
    writePreset ("tectonic thump", R"(<Parameters><PARAM id="knub" value="3"/></Parameters>)");
    auto& pm = construct();

    EXPECT_FALSE (presetsFolder().getChildFile ("Tectonic Thump.xml").exists());
    EXPECT_EQ (pm.presetNames(), (juce::StringArray { "Default", "Stick of Dynamite", "Plasma Cannon", "Crispy Lungs",
                                                      "Kaboom Casserole", "tectonic thump" }));
}

TEST_F (PresetManagerTest, AFailedSeedingIsTriedAgainAtTheNextStart)
{
    // A file where the folder should be: no preset can be written.
    ASSERT_TRUE (presetsFolder().getParentDirectory().createDirectory());
    // A plain file at the folder's path makes every write fail. The first start then lists
    // nothing, selects nothing and leaves the seeded flag unset.
    ASSERT_TRUE (presetsFolder().replaceWithText ("in the way"));

    auto& first = construct();
    EXPECT_TRUE (first.getEntries().empty());
    EXPECT_EQ (first.getCurrentIndex(), -1);
    EXPECT_FALSE (KnubPrefs::get()->file->getBoolValue (qfn::settingsKeys::factorySeeded, false));
    EXPECT_FLOAT_EQ (value ("knub"), 44.0f); // layout defaults

    presetsFolder().deleteFile();
    // With the blocker gone, the unset flag makes the next start seed all six.
    auto& second = construct();
    EXPECT_EQ (second.presetNames(), factoryOrder);
    EXPECT_TRUE (KnubPrefs::get()->file->getBoolValue (qfn::settingsKeys::factorySeeded, false));
}

TEST_F (PresetManagerTest, UserPresetsFollowTheFactoryOnesByNameIgnoringCase)
{
    for (const char* name : { "gamma", "beta", "Alpha" })
        writePreset (name, "<Parameters/>");
    auto& pm = construct();

    auto expected = factoryOrder;
    // User names sort ignoring case, so "Alpha" comes before "beta" although 'A' sorts before 'b'
    // anyway and 'b' sorts after 'g' only in upper case.
    expected.addArray ({ "Alpha", "beta", "gamma" });
    EXPECT_EQ (pm.presetNames(), expected);
}

TEST_F (PresetManagerTest, SavingWritesTheTrimmedNameAppliesItAndClearsTheMark)
{
    auto& pm = construct();
    int changes = 0;
    pm.onChanged = [&changes] { ++changes; };
    change ("buzz", 99.0f);

    // Outer spaces are trimmed, and brackets, parentheses, underscores and hyphens pass unchanged
    // into the file name.
    ASSERT_TRUE (pm.savePreset ("  (Mix) [2]_b-c  "));
    EXPECT_TRUE (presetsFolder().getChildFile ("(Mix) [2]_b-c.xml").existsAsFile());
    EXPECT_EQ (pm.currentPresetName(), "(Mix) [2]_b-c");
    EXPECT_FALSE (pm.isModified());
    EXPECT_FLOAT_EQ (value ("buzz"), 99.0f);
    // The minimum of 2 allows for extra notifications, so the exact count is not pinned.
    EXPECT_GE (changes, 2); // the mark, the load inside the save, the save

    EXPECT_TRUE (pm.savePreset ("Big  Boom")); // inner spaces stay
    EXPECT_TRUE (presetsFolder().getChildFile ("Big  Boom.xml").existsAsFile());
}

/** Names as typed in the dialog: UTF-8 source text. */
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

TEST_F (PresetManagerTest, NamesKeepEveryCharacterAFileNameCanHoldAndLoadBack)
{
    writePreset ("Drums", R"(<Parameters><PARAM id="buzz" value="1"/></Parameters>)");
    const auto drumsBefore = presetsFolder().getChildFile ("Drums.xml").loadFileAsString();
    auto& pm = construct();

    // Each would have lost characters to the old letters-and-digits filter, and "Drums!" would
    // have replaced Drums.xml.
    const juce::String names[] = { "Drums!", utf8 (u8"Über Bass"), utf8 (u8"Ñandú — café"), utf8 (u8"低音 ベース"),
                                   utf8 (u8"Кик 808"), utf8 (u8"Bass 🎸"), "Kick & Snare #2, 50%", "v1.5 'final'" };
    // Each name is saved with a different buzz (10, 20, 30, ...), so loading them back proves
    // every file holds its own state.
    float buzz = 10.0f;
    for (const auto& name : names)
    {
        change ("buzz", buzz);
        const auto result = pm.savePreset (name);
        EXPECT_TRUE (result) << name << ": " << result.detail;
        EXPECT_TRUE (presetsFolder().getChildFile (name + ".xml").existsAsFile()) << name;
        EXPECT_EQ (pm.currentPresetName(), name);
        buzz += 10.0f;
    }
    // "Drums!" must not have written over Drums.xml.
    EXPECT_EQ (presetsFolder().getChildFile ("Drums.xml").loadFileAsString(), drumsBefore);

    // A new instance lists them under the same names and applies each one's own state.
    auto& again = construct();
    buzz = 10.0f;
    for (const auto& name : names)
    {
        ASSERT_TRUE (again.selectPresetByName (name)) << name;
        EXPECT_FLOAT_EQ (value ("buzz"), buzz) << name;
        buzz += 10.0f;
    }
    ASSERT_TRUE (again.selectPresetByName ("Drums"));
    EXPECT_FLOAT_EQ (value ("buzz"), 1.0f);
}

TEST_F (PresetManagerTest, NamesThatCannotBeFileNamesAreRefusedWithAReasonAndWriteNothing)
{
    auto& pm = construct();
    const auto namesBefore = pm.presetNames();
    // Two levels up is where a name like "../Escape" could reach. Counting everything there
    // recursively, before and after, shows that no refused name created anything.
    const auto outside = presetsFolder().getParentDirectory().getParentDirectory(); // where "../" could reach
    const auto filesBefore = outside.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    // 239 + 4 bytes for ".xml" is 243, and the writer's suffix pushes it past 255. One character
    // fewer must fit.
    const juce::String tooLong = juce::String::repeatedString ("x", 239);            // with ".xml" and the writer's suffix: over 255 bytes
    // Each ü is 2 UTF-8 bytes, so 120 make 240 bytes and 119 make 238. The limit is counted in
    // bytes, not characters.
    const juce::String tooLongInLetters = juce::String::repeatedString (utf8 (u8"ü"), 120); // 240 bytes
    const juce::String refused[] = { "", "   ", "???", "Big / Boom", "../Escape", "..\\Escape", "a\\b", "C:drive",
                                     "a*b", "<b>", "a|b", "say \"hi\"", "tab\there", "line\nbreak",
                                     juce::String::charToString (0x85) + "x", "..", "v1..2", ".hidden", "Kick.",
                                     tooLong, tooLongInLetters };
    for (const auto& name : refused)
    {
        const auto result = pm.savePreset (name);
        EXPECT_EQ (result.status, PresetManager::SaveResult::Status::nameRefused) << name;
        EXPECT_TRUE (result.detail.isNotEmpty()) << name;
        // The static check must give a non-empty reason for the trimmed name too, so the dialog
        // can show it before trying to save.
        EXPECT_FALSE (PresetManager::presetNameProblem (name.trim()).isEmpty()) << name;
    }
    EXPECT_EQ (outside.findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesBefore);
    EXPECT_EQ (pm.presetNames(), namesBefore);

    // The longest names that fit are saved.
    for (const auto& name : { tooLong.dropLastCharacters (1), tooLongInLetters.dropLastCharacters (1) })
    {
        EXPECT_TRUE (pm.savePreset (name)) << name.length();
        EXPECT_TRUE (presetsFolder().getChildFile (name + ".xml").existsAsFile());
    }
}

TEST_F (PresetManagerTest, AnExistingNameIsReplacedOnlyWhenAllowed)
{
    const juce::String userText = R"(<Parameters><PARAM id="buzz" value="1"/></Parameters>)";
    writePreset ("Drums", userText);
    // A file that does not parse is not listed but still counts as taken, so it is never written
    // over.
    writePreset ("Damaged", "<Parameters><PARAM"); // not listed, still the user's file
    auto& pm = construct();
    ASSERT_TRUE (pm.selectPresetByName ("Crispy Lungs"));
    change ("buzz", 77.0f);
    const auto fileCount = presetsFolder().findChildFiles (juce::File::findFiles, false).size();

    struct Case
    {
        const char* typed;
        const char* existing;
    };
    // Each typed name collides with a file ignoring case and outer spaces. The detail reports the
    // existing name as listed, for the dialog.
    for (const auto c : { Case { "Drums", "Drums" }, Case { "  Drums ", "Drums" }, Case { "drums", "Drums" },
                          Case { "DRUMS", "Drums" }, Case { "Damaged", "Damaged" }, Case { "Default", "Default" } })
    {
        const auto result = pm.savePreset (c.typed);
        EXPECT_EQ (result.status, PresetManager::SaveResult::Status::nameTaken) << c.typed;
        EXPECT_EQ (result.detail, c.existing) << c.typed;
    }
    EXPECT_EQ (presetsFolder().getChildFile ("Drums.xml").loadFileAsString(), userText);
    EXPECT_EQ (presetsFolder().getChildFile ("Damaged.xml").loadFileAsString(), "<Parameters><PARAM");
    EXPECT_EQ (presetsFolder().findChildFiles (juce::File::findFiles, false).size(), fileCount);
    EXPECT_EQ (pm.currentPresetName(), "Crispy Lungs");
    EXPECT_TRUE (pm.isModified());

    // Allowed: the existing file is replaced under its own name, also when typed in other case.
    ASSERT_TRUE (pm.savePreset ("drums", true));
    EXPECT_EQ (presetsFolder().findChildFiles (juce::File::findFiles, false).size(), fileCount);
    EXPECT_EQ (pm.currentPresetName(), "Drums");
    EXPECT_FALSE (pm.isModified());
    ASSERT_TRUE (construct().selectPresetByName ("Drums"));
    EXPECT_FLOAT_EQ (value ("buzz"), 77.0f);
}

TEST_F (PresetManagerTest, ANameStartingWithATildeIsSavedInThePresetsFolderUnderThatName)
{
    auto& pm = construct();
    const auto home = juce::File (qfn::test::TestEnvironment::root());
    // A name starting with "~" must not be expanded to the home directory. Counting the root's
    // entries before and after shows nothing was written there.
    const auto homeEntriesBefore = home.findChildFiles (juce::File::findFilesAndDirectories, false).size();

    float buzz = 11.0f;
    for (const juce::String name : { "~Ambient Pad", "~", "~~x", "a~b" })
    {
        change ("buzz", buzz);
        const auto result = pm.savePreset (name);
        EXPECT_TRUE (result) << name << ": " << result.detail;
        // The path is joined as a plain string so the check looks for the literal name and does
        // not depend on how a File treats a leading "~".
        EXPECT_TRUE (juce::File (presetsFolder().getFullPathName() + "/" + name + ".xml").existsAsFile()) << name;
        EXPECT_EQ (pm.currentPresetName(), name);
        buzz += 1.0f;
    }
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, false).size(), homeEntriesBefore);

    // Listed and replaced under the same names by the next instance.
    auto& again = construct();
    ASSERT_TRUE (again.selectPresetByName ("~Ambient Pad"));
    EXPECT_FLOAT_EQ (value ("buzz"), 11.0f);
    ASSERT_TRUE (again.selectPresetByName ("~"));
    EXPECT_FLOAT_EQ (value ("buzz"), 12.0f);
    change ("buzz", 40.0f);
    // After the restart, "~" is listed and therefore taken. Only an allowed replace writes it.
    EXPECT_EQ (again.savePreset ("~").status, PresetManager::SaveResult::Status::nameTaken);
    EXPECT_TRUE (again.savePreset ("~", true));
    ASSERT_TRUE (construct().selectPresetByName ("~"));
    EXPECT_FLOAT_EQ (value ("buzz"), 40.0f);
}

TEST_F (PresetManagerTest, AnUpperCaseExtensionIsOnePresetAndReplacingWritesOverThatFile)
{
    presetsFolder().createDirectory();
    ASSERT_TRUE (presetsFolder().getChildFile ("Kick.XML").replaceWithText (R"(<Parameters><PARAM id="buzz" value="5"/></Parameters>)"));
    auto& pm = construct();
    // Index 6 is the first slot after the six factory presets, and there is only one entry for the
    // file.
    EXPECT_EQ (pm.presetNames().indexOf ("Kick"), 6);
    EXPECT_EQ (pm.presetNames().size(), 7);

    change ("buzz", 66.0f);
    EXPECT_EQ (pm.savePreset ("Kick").status, PresetManager::SaveResult::Status::nameTaken);
    ASSERT_TRUE (pm.savePreset ("Kick", true));
    EXPECT_EQ (pm.presetNames().size(), 7);

    const auto kickFiles = filesNamed ("kick");
    ASSERT_EQ (kickFiles.size(), 1);
    // Replacing writes over the existing ".XML" file and does not add a lower-case ".xml" beside
    // it.
    EXPECT_EQ (kickFiles[0].getFileName(), "Kick.XML");

    // Every new instance lists it once and loads what was saved.
    for (int restart = 0; restart < 2; ++restart)
    {
        auto& again = construct();
        EXPECT_EQ (again.presetNames().size(), 7);
        ASSERT_TRUE (again.selectPresetByName ("Kick"));
        EXPECT_FLOAT_EQ (value ("buzz"), 66.0f);
    }
}

TEST_F (PresetManagerTest, FilesWhoseNamesDifferOnlyInCaseAreOnePresetTheNewestOne)
{
    // Left by another program, or by an earlier release that wrote a second file beside the first.
    presetsFolder().createDirectory();
    const auto older = presetsFolder().getChildFile ("Snare.XML");
    const auto newer = presetsFolder().getChildFile ("snare.xml");
    ASSERT_TRUE (newer.replaceWithText (R"(<Parameters><PARAM id="buzz" value="2"/></Parameters>)"));
    ASSERT_TRUE (older.replaceWithText (R"(<Parameters><PARAM id="buzz" value="1"/></Parameters>)"));
    // The older file is written second but dated back an hour, so only modification time, not
    // write order, decides which file is used.
    ASSERT_TRUE (older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    auto& pm = construct();
    EXPECT_EQ (pm.presetNames().size(), 7);
    // The listed name is the newer file's, without its extension.
    EXPECT_EQ (pm.presetNames()[6], "snare");
    ASSERT_TRUE (pm.selectPresetByName ("snare"));
    EXPECT_FLOAT_EQ (value ("buzz"), 2.0f);

    change ("buzz", 9.0f);
    const auto taken = pm.savePreset ("SNARE");
    EXPECT_EQ (taken.status, PresetManager::SaveResult::Status::nameTaken);
    EXPECT_EQ (taken.detail, "snare");
    ASSERT_TRUE (pm.savePreset ("SNARE", true));
    // The replace writes into the newer file only. Both files remain and the older one keeps its
    // content.
    EXPECT_EQ (filesNamed ("snare").size(), 2);
    EXPECT_EQ (older.loadFileAsString(), R"(<Parameters><PARAM id="buzz" value="1"/></Parameters>)");
    ASSERT_TRUE (construct().selectPresetByName ("snare"));
    EXPECT_FLOAT_EQ (value ("buzz"), 9.0f);
}

TEST_F (PresetManagerTest, AFailedWriteSaysSoAndLeavesWhatWasThere)
{
    auto& pm = construct();
    // A directory with the preset's file name makes the name taken and the write impossible. The
    // file inside it must survive the failed replace.
    ASSERT_TRUE (presetsFolder().getChildFile ("Stuck.xml").createDirectory()); // in the way of the file
    ASSERT_TRUE (presetsFolder().getChildFile ("Stuck.xml").getChildFile ("keep").replaceWithText ("mine"));

    EXPECT_EQ (pm.savePreset ("Stuck").status, PresetManager::SaveResult::Status::nameTaken);
    const auto result = pm.savePreset ("Stuck", true);
    EXPECT_EQ (result.status, PresetManager::SaveResult::Status::writeFailed);
    EXPECT_TRUE (result.detail.isNotEmpty());
    EXPECT_EQ (presetsFolder().getChildFile ("Stuck.xml/keep").loadFileAsString(), "mine");
    // A failed write leaves the current preset as it was.
    EXPECT_EQ (pm.currentPresetName(), "Default");
}

TEST_F (PresetManagerTest, ModifiedMarkFollowsSavedParametersButNotKnub)
{
    auto& pm = construct();
    int changes = 0;
    pm.onChanged = [&changes] { ++changes; };

    // knub is not part of the saved state, so changing it neither marks the preset modified nor
    // notifies.
    change ("knub", 100.0f);
    EXPECT_FALSE (pm.isModified());
    EXPECT_EQ (changes, 0);

    change ("buzz", 80.0f);
    EXPECT_TRUE (pm.isModified());
    EXPECT_EQ (changes, 1);

    change ("mix", 50.0f);
    change ("buzz", 10.0f);
    // onChanged fires when the mark is first set, not on every later change while it stays set.
    EXPECT_EQ (changes, 1); // nothing more until the next load or save

    pm.selectPreset (1);
    EXPECT_FALSE (pm.isModified());
    EXPECT_EQ (changes, 2); // the load reports itself
    change ("mix", 60.0f);
    EXPECT_TRUE (pm.isModified());
    EXPECT_EQ (changes, 3);
}

TEST_F (PresetManagerTest, LoadRunsTheHooksAroundTheStateChange)
{
    auto& pm = construct();
    juce::StringArray calls;
    float knubSeenBefore = -1.0f, knubSeenAfter = -1.0f;
    pm.setOnBeforeLoad ([&] { calls.add ("before"); knubSeenBefore = value ("knub"); });
    pm.setOnAfterLoad ([&] { calls.add ("after"); knubSeenAfter = value ("knub"); });
    pm.onChanged = [&] { calls.add ("changed"); };

    // The before hook sees the old value (Default's knub 44) and the after hook the loaded one
    // (127). onChanged comes last.
    pm.selectPreset (1); // "Tectonic Thump"
    EXPECT_EQ (calls, (juce::StringArray { "before", "after", "changed" }));
    EXPECT_FLOAT_EQ (knubSeenBefore, 44.0f);
    EXPECT_FLOAT_EQ (knubSeenAfter, 127.0f);
    EXPECT_EQ (pm.getCurrentIndex(), 1);

    calls.clear();
    // Indexes outside the list and names without an exact match do nothing: no hooks, no
    // notification, no index change.
    pm.selectPreset (-1);
    pm.selectPreset ((int) pm.getEntries().size());
    EXPECT_FALSE (pm.selectPresetByName ("tectonic thump")); // names match exactly
    EXPECT_FALSE (pm.selectPresetByName (""));
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_EQ (pm.getCurrentIndex(), 1);
}

TEST_F (PresetManagerTest, AParameterMissingFromThePresetTakesItsDefault)
{
    writePreset ("Sparse", R"(<Parameters><PARAM id="knub" value="7"/></Parameters>)");
    auto& pm = construct();
    // These moves let the load show that parameters absent from the file go back to their defaults
    // rather than keeping their current values.
    change ("mix", 25.0f);
    change ("bypass", 1.0f);

    ASSERT_TRUE (pm.selectPresetByName ("Sparse"));
    EXPECT_FLOAT_EQ (value ("knub"), 7.0f);
    EXPECT_FLOAT_EQ (value ("mix"), 100.0f);
    EXPECT_FLOAT_EQ (value ("bypass"), 0.0f);
    EXPECT_FLOAT_EQ (value ("buzz"), 25.0f);
}

TEST_F (PresetManagerTest, HostileValuesNeverReachAParameter)
{
    writePreset ("Hostile", R"(<Foreign>
        <PARAM id="knub" value="nan"/>
        <PARAM id="buzz" value="inf"/>
        <PARAM id="wd_wide" value="1e999"/>
        <PARAM id="disp" value="12abc"/>
        <PARAM id="disp_freq" value="-5"/>
        <PARAM id="shift" value=" 70.5 "/>
        <PARAM id="shift_freq" value="-inf"/>
        <PARAM id="mix" value=""/>
        <NOTPARAM id="dry_wet" value="50"/>
        <PARAM id="mystery" value="1"/>
        <PARAM value="1"/>
        <PARAM id="in_hp_slope" value="9"/>
      </Foreign>)");
    auto& pm = construct();
    // knub and mix are moved first so that a default after the load cannot be mistaken for a value
    // left over from before.
    change ("knub", 100.0f);
    change ("mix", 30.0f);
    const auto treeType = harness->getState().state.getType();

    ASSERT_TRUE (pm.selectPresetByName ("Hostile"));
    EXPECT_EQ (harness->getState().state.getType(), treeType); // a foreign root does not replace it

    const std::pair<const char*, float> expected[] = {
        { "knub", 44.0f },          // nan: default
        { "buzz", 25.0f },          // inf: default
        { "wd_wide", 22.0f },       // overflows to inf: default
        { "disp", 0.0f },           // not a number as a whole: default
        { "disp_freq", 70.0f },     // finite but out of range: clamped
        { "shift", 70.5f },         // white space around a number is fine
        { "shift_freq", 250.0f },
        { "mix", 100.0f },
        { "dry_wet", 3.9f },        // only PARAM elements count
        { "in_hp_slope", 3.0f },    // clamped to the last choice
    };
    for (const auto& [id, v] : expected)
    {
        EXPECT_TRUE (std::isfinite (value (id))) << id;
        EXPECT_NEAR (value (id), v, 1.0e-4) << id;
    }

    // The stored entry is clean too: the editor reads it for its glides.
    for (const auto& child : pm.getEntries()[(size_t) pm.getCurrentIndex()].tree)
        EXPECT_TRUE (std::isfinite ((double) child.getProperty ("value"))) << child.getProperty ("id").toString();
}

TEST_F (PresetManagerTest, FilesThatAreBrokenHugeOrDeeplyNestedAreLeftOut)
{
    writePreset ("Broken", "<Parameters><PARAM id=\"knub\"");
    // 200000 unclosed levels, far past the depth limit and never closed.
    const juce::String deep (juce::String::repeatedString ("<a>", 200000));
    writePreset ("Deep", "<Parameters>" + deep);
    // 1 << 20 spaces is 1048576 bytes, expected to be over the reader's size cap.
    writePreset ("Huge", "<Parameters>" + juce::String::repeatedString (" ", 1 << 20) + "</Parameters>");
    writePreset ("Fine", "<Parameters/>");

    auto& pm = construct();
    auto expected = factoryOrder;
    expected.add ("Fine");
    EXPECT_EQ (pm.presetNames(), expected);
}

TEST_F (PresetManagerTest, AFlatFileWithManyElementsLoads)
{
    // Only depth is limited, not the number of elements.
    writePreset ("Flat", "<Parameters>" + juce::String::repeatedString ("<PARAM id=\"unknown\" value=\"1\"/>", 1100)
                             + "<PARAM id=\"buzz\" value=\"7\"/></Parameters>");
    auto& pm = construct();
    ASSERT_TRUE (pm.selectPresetByName ("Flat"));
    EXPECT_FLOAT_EQ (value ("buzz"), 7.0f);
}

TEST_F (PresetManagerTest, RescanFindsTheCurrentPresetAgainWithoutApplying)
{
    auto& pm = construct();
    ASSERT_TRUE (pm.selectPresetByName ("Crispy Lungs"));
    change ("buzz", 3.0f);
    int loads = 0;
    pm.setOnBeforeLoad ([&loads] { ++loads; });

    // This name sorts first among user presets but after the factory ones, so the rescan must find
    // the current preset by name and not keep the old index.
    writePreset ("AAA first user preset", "<Parameters/>");
    pm.rescanPresets();
    EXPECT_EQ (pm.currentPresetName(), "Crispy Lungs");
    EXPECT_EQ (loads, 0);
    EXPECT_FLOAT_EQ (value ("buzz"), 3.0f);

    // Once the current preset's file is gone, a rescan leaves nothing selected and the name is
    // empty.
    presetsFolder().getChildFile ("Crispy Lungs.xml").deleteFile();
    pm.rescanPresets();
    EXPECT_EQ (pm.getCurrentIndex(), -1);
    EXPECT_EQ (pm.currentPresetName(), "");
}

TEST_F (PresetManagerTest, ALegacyDefaultStateBecomesMyDefault)
{
    // Start-up converts this stored state into a preset, points the default setting at it, removes
    // the key and applies it.
    KnubPrefs::get()->file->setValue (qfn::settingsKeys::legacyDefaultState,
                                      R"(<Parameters><PARAM id="knub" value="100"/><PARAM id="mix" value="40"/></Parameters>)");

    auto& pm = construct();
    const auto prefs = KnubPrefs::get();
    EXPECT_FALSE (prefs->file->containsKey (qfn::settingsKeys::legacyDefaultState));
    EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::defaultPreset), "My Default");
    EXPECT_TRUE (presetsFolder().getChildFile ("My Default.xml").existsAsFile());
    EXPECT_EQ (pm.currentPresetName(), "My Default");
    EXPECT_FLOAT_EQ (value ("knub"), 100.0f);
    EXPECT_FLOAT_EQ (value ("mix"), 40.0f);
}

TEST_F (PresetManagerTest, TheLegacyMigrationKeepsAUserPresetCalledMyDefault)
{
    const juce::String mine = R"(<Parameters><PARAM id="knub" value="5"/></Parameters>)";
    writePreset ("My Default", mine);
    // Both "My Default" and, ignoring case, "My Default 2" are taken, so the migration goes on to
    // "My Default 3" and leaves both user files unchanged.
    writePreset ("my default 2", mine); // taken too, in other case
    KnubPrefs::get()->file->setValue (qfn::settingsKeys::legacyDefaultState, R"(<Parameters><PARAM id="knub" value="100"/></Parameters>)");

    auto& pm = construct();
    EXPECT_EQ (presetsFolder().getChildFile ("My Default.xml").loadFileAsString(), mine);
    EXPECT_EQ (presetsFolder().getChildFile ("my default 2.xml").loadFileAsString(), mine);
    EXPECT_TRUE (presetsFolder().getChildFile ("My Default 3.xml").existsAsFile());
    EXPECT_EQ (KnubPrefs::get()->file->getValue (qfn::settingsKeys::defaultPreset), "My Default 3");
    EXPECT_EQ (pm.currentPresetName(), "My Default 3");
    EXPECT_FLOAT_EQ (value ("knub"), 100.0f);
}

TEST_F (PresetManagerTest, ALegacyDefaultStateStaysInTheSettingsWhenItsPresetCannotBeWritten)
{
    const juce::String legacy = R"(<Parameters><PARAM id="knub" value="100"/></Parameters>)";
    KnubPrefs::get()->file->setValue (qfn::settingsKeys::legacyDefaultState, legacy);
    // Nothing can be saved, so the legacy key must stay and no default setting may be written.
    // Otherwise the state would be lost.
    const auto blocker = presetsFolder(); // a file where the Presets folder should be: nothing can be saved
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    construct();
    EXPECT_EQ (KnubPrefs::get()->file->getValue (qfn::settingsKeys::legacyDefaultState), legacy);
    EXPECT_FALSE (KnubPrefs::get()->file->containsKey (qfn::settingsKeys::defaultPreset));

    // Once the folder can be written again, the next start migrates it.
    ASSERT_TRUE (blocker.deleteFile());
    // With the folder writable again, the next start completes the migration it could not finish
    // before.
    construct();
    EXPECT_FALSE (KnubPrefs::get()->file->containsKey (qfn::settingsKeys::legacyDefaultState));
    EXPECT_EQ (KnubPrefs::get()->file->getValue (qfn::settingsKeys::defaultPreset), "My Default");
    EXPECT_FLOAT_EQ (value ("knub"), 100.0f);
}

TEST_F (PresetManagerTest, ALegacyDefaultStateThatIsNotXmlIsOnlyRemoved)
{
    // State that does not parse cannot become a preset: the key is dropped and no default is set,
    // so start-up falls back to the first preset.
    KnubPrefs::get()->file->setValue (qfn::settingsKeys::legacyDefaultState, "<Parameters><PARAM");

    auto& pm = construct();
    const auto prefs = KnubPrefs::get();
    EXPECT_FALSE (prefs->file->containsKey (qfn::settingsKeys::legacyDefaultState));
    EXPECT_FALSE (prefs->file->containsKey (qfn::settingsKeys::defaultPreset));
    EXPECT_FALSE (presetsFolder().getChildFile ("My Default.xml").exists());
    EXPECT_EQ (pm.currentPresetName(), "Default");
}

TEST_F (PresetManagerTest, TheDefaultPresetSettingChoosesTheStartingPreset)
{
    construct();
    KnubPrefs::get()->file->setValue (qfn::settingsKeys::defaultPreset, "Plasma Cannon");
    EXPECT_EQ (construct().currentPresetName(), "Plasma Cannon");

    // No exact match here, so the first listed preset is used.
    KnubPrefs::get()->file->setValue (qfn::settingsKeys::defaultPreset, "plasma cannon"); // no exact match: first preset
    EXPECT_EQ (construct().currentPresetName(), "Default");
}

TEST_F (PresetManagerTest, WithoutARoamingFolderNothingIsReadOrWritten)
{
    // With neither variable set, no roaming folder can be found. The presets directory must then
    // be an empty File, and nothing is read or written.
    qfn::test::ScopedEnvironmentVariable noConfig ("XDG_CONFIG_HOME", std::nullopt);
    qfn::test::ScopedEnvironmentVariable noHome ("HOME", std::nullopt);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Records whether the folder already existed, so the check below only catches one this test
    // created.
    const bool rootHadFolder = juce::File ("/Vondrel").exists();

    auto& pm = construct();
    EXPECT_EQ (PresetManager::presetsDirectory(), juce::File());
    EXPECT_TRUE (pm.getEntries().empty());
    EXPECT_EQ (pm.getCurrentIndex(), -1);
    EXPECT_FLOAT_EQ (value ("knub"), 44.0f);
    // Saving must fail instead of writing anywhere else, such as the file-system root or the
    // working directory checked below.
    EXPECT_FALSE (pm.savePreset ("Anything"));

    EXPECT_EQ (juce::File ("/Vondrel").exists(), rootHadFolder);
    EXPECT_FALSE (cwd.getChildFile ("Vondrel").exists());
}
} // namespace
