#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/HangBound.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <optional>
#include <string>
#include <sys/stat.h>

using qfn::KnubPrefs;
using qfn::PresetManager;
using qfn::addColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::findColourScheme;

namespace
{
class ProcessorPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override { qfn::test::TestEnvironment::clearConfigFolder(); }

    void TearDown() override
    {
        qfn::test::pumpMessagesFor (0);
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    static void setSetting (const char* key, const juce::var& value) { KnubPrefs::get()->file->setValue (key, value); }

    static float get (GainAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

    static void set (GainAudioProcessor& p, const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    static juce::File presetsFolder()
    {
        return juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config/Vondrel/KNUB/Presets");
    }

    static juce::File themesFolder()
    {
        return juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config/Quillfern/KNUB/Themes");
    }

    static void writeTheme (const juce::String& fileName, const juce::String& schemeName, const char* primary)
    {
        ASSERT_TRUE (themesFolder().createDirectory());
        ASSERT_TRUE (themesFolder().getChildFile (fileName).replaceWithText (
            "<scheme name=\"" + schemeName + "\"><color name=\"primary\" value=\"" + primary + "\"/></scheme>"));
    }

    /** The scheme name a host would store for this instance. */
    static juce::String stateSchemeName (GainAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return state != nullptr ? state->getStringAttribute ("activeSchemeName") : "<no state>";
    }
};

TEST_F (ProcessorPresetsTest, ANewInstanceSeedsTheLibraryAndStartsWithDefault)
{
    GainAudioProcessor processor;
    ASSERT_NE (processor.presetManager, nullptr);
    auto& presets = *processor.presetManager;

    EXPECT_EQ (presets.presetNames(), PresetManager::factoryPresetNames());
    EXPECT_EQ (presets.currentPresetName(), "Default");
    EXPECT_FALSE (presets.isModified());
    EXPECT_TRUE (presetsFolder().getChildFile ("Kaboom Casserole.xml").existsAsFile());
    EXPECT_FLOAT_EQ (get (processor, "knub"), 44.0f);
}

TEST_F (ProcessorPresetsTest, TheDefaultPresetSettingNamesTheStartingPreset)
{
    {
        GainAudioProcessor seeding; // writes the factory files
    }
    setSetting (qfn::settingsKeys::defaultPreset, "Tectonic Thump");

    GainAudioProcessor processor;
    EXPECT_EQ (processor.presetManager->currentPresetName(), "Tectonic Thump");
    EXPECT_FLOAT_EQ (get (processor, "knub"), 127.0f);
    EXPECT_FLOAT_EQ (get (processor, "disp"), 127.0f);
    EXPECT_NEAR (get (processor, "disp_freq"), 900.0f, 0.05f);
    EXPECT_NEAR (get (processor, "dry_wet"), 20.0f, 1.0e-4f);
}

TEST_F (ProcessorPresetsTest, WithoutAPresetFolderTheParametersKeepTheirDefaults)
{
    qfn::test::ScopedEnvironmentVariable noConfig ("XDG_CONFIG_HOME", std::nullopt);
    qfn::test::ScopedEnvironmentVariable noHome ("HOME", std::nullopt);

    GainAudioProcessor processor;
    EXPECT_TRUE (processor.presetManager->getEntries().empty());
    EXPECT_EQ (processor.presetManager->getCurrentIndex(), -1);
    for (auto* p : processor.getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (100);
}

TEST_F (ProcessorPresetsTest, HostilePresetFilesAreSkippedAtOnceAndLeftAsTheyAre)
{
    {
        GainAudioProcessor seeding; // writes the factory files
    }
    auto repeated = [] (const std::string& piece, size_t times)
    {
        std::string text;
        for (size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };

    struct Case { const char* name; std::string bytes; };
    const Case hostile[] {
        { "Entity", R"(<!DOCTYPE x [<!ENTITY a "&&a;">]><Parameters>&a;</Parameters>)" },
        { "Instruction", R"(<Parameters><?x?>y<PARAM id="knub" value="1"/></Parameters>)" },
        { "CutReference", R"(<Parameters><PARAM id="knub" value="1"/>&#x)" },
        { "CutCharacter", "<Parameters><PARAM id=\"knub\" value=\"1\"/></Parameters>\xE2\x82" },
        { "OnlyBom", "\xEF\xBB\xBF" },
        { "Deep", "<Parameters>" + repeated ("<a>", 100000) },
        { "Huge", "<Parameters>" + repeated ("&lt;", 300000) + "</Parameters>" },
    };
    for (const auto& c : hostile)
        ASSERT_TRUE (presetsFolder().getChildFile (juce::String (c.name) + ".xml").replaceWithData (c.bytes.data(), c.bytes.size()));

    // Many entities, but well-formed and within the size cap: a (useless) preset, read in linear time
    // (OutsideXmlBench).
    const auto entities = "<Parameters>" + repeated ("&lt;", 200000) + "<PARAM id=\"buzz\" value=\"7\"/></Parameters>";
    ASSERT_TRUE (presetsFolder().getChildFile ("Entities.xml").replaceWithText (entities));

    const auto fifo = presetsFolder().getChildFile ("Fifo.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (presetsFolder().getChildFile ("Folder.xml").createDirectory());

    auto processor = qfn::test::expectNoHang ([] { return std::make_unique<GainAudioProcessor>(); }, "construction");
    auto& presets = *processor->presetManager;
    EXPECT_EQ (presets.currentPresetName(), "Default");

    qfn::test::expectNoHang ([&presets] { presets.rescanPresets(); }, "rescan");
    auto expected = PresetManager::factoryPresetNames();
    expected.add ("Entities");
    EXPECT_EQ (presets.presetNames(), expected);

    for (const auto& c : hostile)
        EXPECT_FALSE (presets.selectPresetByName (c.name)) << c.name;
    EXPECT_FALSE (presets.selectPresetByName ("Fifo"));
    EXPECT_FALSE (presets.selectPresetByName ("Folder"));
    ASSERT_TRUE (presets.selectPresetByName ("Entities"));
    EXPECT_FLOAT_EQ (get (*processor, "buzz"), 7.0f);

    // Nothing was deleted or rewritten.
    for (const auto& c : hostile)
    {
        juce::MemoryBlock kept;
        ASSERT_TRUE (presetsFolder().getChildFile (juce::String (c.name) + ".xml").loadFileAsData (kept)) << c.name;
        EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), c.bytes) << c.name;
    }
    struct stat info {};
    ASSERT_EQ (::stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

TEST_F (ProcessorPresetsTest, APickedUserSchemeIsFoundAgainAfterARestart)
{
    // A scheme name may hold anything but markup characters and controls; the editor stores the
    // picked name in the settings, and the next instance finds the scheme by it.
    buildColourSchemes();
    const auto name = juce::String::fromUTF8 ("Nacht \"Blau\" > 'x' \xC3\x9C" "ber");
    if (findColourScheme (name) < 0)
    {
        auto scheme = colourSchemeAt (0);
        scheme.name = name;
        addColourScheme (std::move (scheme));
    }
    const auto index = findColourScheme (name);
    ASSERT_GE (index, 6);

    setSetting (qfn::settingsKeys::themeName, colourSchemeAt (index).name);
    GainAudioProcessor restarted;
    EXPECT_EQ (restarted.colourSchemeIndex.load(), index);

    // A name stored by an earlier release that is markup names no scheme: the first one is used.
    setSetting (qfn::settingsKeys::themeName, "<a><b/></a>");
    GainAudioProcessor again;
    EXPECT_EQ (again.colourSchemeIndex.load(), 0);
}

TEST_F (ProcessorPresetsTest, AUserSchemePickedInTheSettingsComesBackAfterARestart)
{
    // Picked in the editor, which stores the name; then the program is started again.
    writeTheme ("MyScheme.xml", "MyScheme", "#123456");
    setSetting (qfn::settingsKeys::themeName, "MyScheme");

    GainAudioProcessor restarted; // reads the Themes folder itself, before any editor opens
    const auto& scheme = colourSchemeAt (restarted.colourSchemeIndex.load());
    EXPECT_EQ (scheme.name, "MyScheme");
    EXPECT_EQ (scheme.primary, juce::Colour (0xFF123456));
    EXPECT_EQ (stateSchemeName (restarted), "MyScheme");

    // The host state it saves brings the scheme back in an instance that never saw the setting.
    juce::MemoryBlock block;
    restarted.getStateInformation (block);
    setSetting (qfn::settingsKeys::themeName, "RELAY");
    GainAudioProcessor reopened;
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (colourSchemeAt (reopened.colourSchemeIndex.load()).name, "MyScheme");
}

TEST_F (ProcessorPresetsTest, AUserSchemeNamedLikeABuiltInOneInOtherCaseIsTheOneThatComesBack)
{
    writeTheme ("heat.xml", "heat", "#0000FF");
    writeTheme ("MyHeat.xml", "HEAT", "#00FF00"); // the exact name of a built-in scheme: never hides it

    struct Case
    {
        const char* stored;
        const char* expectedName;
        juce::uint32 expectedPrimary;
    };
    for (const auto& c : { Case { "heat", "heat", 0xFF0000FF }, Case { "HEAT", "HEAT", 0xFFFFC34C }, Case { "Heat", "HEAT", 0xFFFFC34C } })
    {
        setSetting (qfn::settingsKeys::themeName, c.stored);
        GainAudioProcessor restarted;
        const auto& scheme = colourSchemeAt (restarted.colourSchemeIndex.load());
        EXPECT_EQ (scheme.name, c.expectedName) << c.stored;
        EXPECT_EQ (scheme.primary.getARGB(), c.expectedPrimary) << c.stored;
        EXPECT_EQ (stateSchemeName (restarted), c.expectedName) << c.stored;
    }
    EXPECT_EQ (findColourScheme ("HEAT"), 2);
}

TEST_F (ProcessorPresetsTest, AHostilePresetPackAddsNoNamesToTheFrameworksPool)
{
    // Each file keeps within every limit of the reader but uses thousands of names of its own, as
    // elements and as attributes. Only the names a preset can use may become pooled identifiers:
    // the pool is a sorted array, so each new name costs time in proportion to all the others.
    constexpr int numFiles = 40, namesPerFile = 4000;
    const auto prefix = "pk" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + "_";
    ASSERT_TRUE (presetsFolder().createDirectory());
    for (int f = 0; f < numFiles; ++f)
    {
        juce::String text = "<Parameters>";
        for (int n = 0; n < namesPerFile; n += 2)
        {
            const auto name = [&] (int i) { return prefix + juce::String (f) + "_" + juce::String (i); };
            text << "<" << name (n) << " " << name (n + 1) << "=\"1\"/>";
        }
        text << "<PARAM id=\"buzz\" value=\"" << juce::String (f) << "\"/></Parameters>";
        ASSERT_TRUE (presetsFolder().getChildFile ("Pack " + juce::String (f) + ".xml").replaceWithText (text));
    }

    GainAudioProcessor processor;
    auto& presets = *processor.presetManager;
    ASSERT_TRUE (presets.selectPresetByName ("Pack 17")); // the files still load
    EXPECT_FLOAT_EQ (get (processor, "buzz"), 17.0f);

    // A name already in the pool comes back as the pool's own copy; a new one is added as the
    // very string asked with.
    int pooled = 0;
    for (int f = 0; f < numFiles; f += 3)
        for (int n = 0; n < namesPerFile; n += 97)
        {
            const juce::String asked (std::string ((prefix + juce::String (f) + "_" + juce::String (n)).toRawUTF8()));
            if (juce::StringPool::getGlobalPool().getPooledString (asked).getCharPointer() != asked.getCharPointer())
                ++pooled;
        }
    EXPECT_EQ (pooled, 0);
}

struct SchemeSettingCase
{
    std::optional<juce::String> themeName;
    std::optional<int> theme;
    int expectedIndex;
};

class ProcessorSchemeSetting : public ProcessorPresetsTest, public ::testing::WithParamInterface<SchemeSettingCase> {};

TEST_P (ProcessorSchemeSetting, ChoosesTheActiveScheme)
{
    const auto& c = GetParam();
    if (c.themeName.has_value())
        setSetting (qfn::settingsKeys::themeName, *c.themeName);
    if (c.theme.has_value())
        setSetting (qfn::settingsKeys::legacyThemeIndex, *c.theme);

    GainAudioProcessor processor;
    EXPECT_GE (colourSchemeCount(), 6);
    EXPECT_EQ (processor.colourSchemeIndex.load(), c.expectedIndex);
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorSchemeSetting, ::testing::Values (
    //                 themeName            theme          index
    SchemeSettingCase { std::nullopt,        std::nullopt,  0 },
    SchemeSettingCase { juce::String ("glacier"), std::nullopt, 3 },
    SchemeSettingCase { juce::String ("PRISM"), 2,          5 },
    SchemeSettingCase { std::nullopt,        2,             2 },   // legacy "HEAT"
    SchemeSettingCase { juce::String ("gone"), 3,           1 },   // legacy "VOID"
    SchemeSettingCase { std::nullopt,        7,             0 }));

TEST_F (ProcessorPresetsTest, APresetLoadDoesNotTouchTheShiftStash)
{
    {
        GainAudioProcessor seeding;
    }
    presetsFolder().getChildFile ("Free.xml").replaceWithText (
        R"(<Parameters><PARAM id="shift_sync" value="0"/><PARAM id="shift" value="100"/></Parameters>)");

    GainAudioProcessor processor;
    set (processor, "shift", 48.0f);
    set (processor, "shift_sync", 1.0f); // free position 48 is stashed
    set (processor, "shift", 90.0f);

    // Had the load run the stash, leaving sync would bring back the stashed 48.
    ASSERT_TRUE (processor.presetManager->selectPresetByName ("Free"));
    EXPECT_FLOAT_EQ (get (processor, "shift_sync"), 0.0f);
    EXPECT_FLOAT_EQ (get (processor, "shift"), 100.0f);

    // The next flip is measured against the preset's free mode: sync was never left, so the knob stays.
    set (processor, "shift_sync", 1.0f);
    EXPECT_FLOAT_EQ (get (processor, "shift"), 100.0f);
}
} // namespace
