/*
 * Loads the built bundle through JUCE's VST3 hosting and checks only what a host can see: the scan
 * description, the parameter list, the preset an instance starts with, bypass, bus layouts, tail,
 * program list, state round trip, what the saved state holds, rendering, reported latency and the
 * editor. Each Vst3Host test gets a fresh instance in SetUp. The settings file under
 * XDG_CONFIG_HOME is shared by all instances, so tests that change it put the original text back.
 * Parameters are found by their index in expectedParameters, so the host's order must match that
 * list.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's own interfaces, for what the framework's hosting does not pass on (the program list).
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "support/Display.h"
#include "support/ExpectedParameters.h"
#include "support/MessagePump.h"

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace
{
// Rate and block size passed both when creating instances and when preparing most of them.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The bundle folder KNUB.vst3, two levels above the folder that holds the shared object.
juce::String knubBundlePath()
{
    return juce::File (KNUB_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
}

// Null unless the bundle holds exactly one plug-in type; the description is copied so that it
// outlives the OwnedArray that owns the scanned ones.
std::unique_ptr<juce::PluginDescription> describeKnub()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, knubBundlePath());
    if (descriptions.size() != 1)
        return {};
    return std::make_unique<juce::PluginDescription> (*descriptions[0]);
}

// Scans the bundle again on every call and creates a new instance from the result; a failure gives
// null and the error text is dropped.
std::unique_ptr<juce::AudioPluginInstance> loadKnub()
{
    auto description = describeKnub();
    if (description == nullptr)
        return {};
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
}

class Vst3Host : public ::testing::Test
{
protected:
    // An assertion failure here stops the test before its body runs, so test bodies can use
    // instance without checking it.
    void SetUp() override
    {
        instance = loadKnub();
        ASSERT_NE (instance, nullptr) << "could not load " << knubBundlePath();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST (Vst3HostScan, DescribesItselfAsAStereoEffect)
{
    const auto description = describeKnub();
    ASSERT_NE (description, nullptr) << "expected exactly one plug-in in " << knubBundlePath();
    const auto& d = *description;
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "KNUB");
    EXPECT_EQ (d.descriptiveName, "KNUB");
    EXPECT_EQ (d.manufacturerName, "Quillfern");
    EXPECT_EQ (d.version, "1.2.1");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (Vst3Host, SeesSeventyParametersWithNamesDefaultsAndTexts)
{
    EXPECT_EQ (instance->getName(), "KNUB");

    const auto& parameters = instance->getParameters();
    // The counts must match before the loop indexes both lists with the same i.
    ASSERT_EQ (parameters.size(), (int) qfn::test::expectedParameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = qfn::test::expectedParameters[(size_t) i];
        const auto* p = parameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (p->getName (1024), expected.name);
        EXPECT_EQ (p->getLabel(), expected.label);
        EXPECT_EQ (p->isAutomatable(), expected.automatable);
        // The default is compared as the text the plug-in gives for its own default value, not as
        // a raw number.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), expected.defaultText);
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()); // a new instance starts at its defaults
    }
}

namespace
{
/** The text the host shows for each of the given parameters. */
std::map<juce::String, juce::String> parameterTexts (juce::AudioPluginInstance& instance, const juce::StringArray& ids)
{
    // IDs not found in expectedParameters are absent from the map; each text comes from the
    // parameter's current value.
    std::map<juce::String, juce::String> texts;
    const auto& parameters = instance.getParameters();
    for (size_t i = 0; i < qfn::test::expectedParameters.size(); ++i)
        if (ids.contains (qfn::test::expectedParameters[i].id))
            texts[qfn::test::expectedParameters[i].id] = parameters[(int) i]->getText (parameters[(int) i]->getValue(), 1024);
    return texts;
}
} // namespace

TEST_F (Vst3Host, StartsWithTheDefaultPresetOrTheOneTheSettingsName)
{
    const auto config = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    // The factory presets are written into the configuration folder by the first instance of the
    // run.
    ASSERT_TRUE (config.getChildFile ("Vondrel/KNUB/Presets/Default.xml").existsAsFile());

    const juce::StringArray macros { "knub", "buzz", "wd_wide", "disp", "disp_freq", "shift", "shift_freq", "dry_wet" };
    using Texts = std::map<juce::String, juce::String>;
    // The texts of the Default preset, which a new instance uses when the settings name no other
    // preset.
    EXPECT_EQ (parameterTexts (*instance, macros),
               (Texts { { "knub", "35 %" }, { "buzz", "20 %" }, { "wd_wide", "17 %" }, { "disp", "0 %" },
                        { "disp_freq", "1.50 kHz" }, { "shift", "OFF" }, { "shift_freq", "250 Hz" }, { "dry_wet", "4 %" } }));

    // Name another factory preset as the default in the shared settings file; a new instance starts with it.
    const auto settingsFile = config.getChildFile ("Quillfern/KNUB/ui.settings");
    const auto originalSettings = settingsFile.loadFileAsString();
    auto settings = juce::parseXML (originalSettings);
    ASSERT_NE (settings, nullptr);
    // A new entry is always added; getChildByAttribute then returns the first entry with that
    // name, which is an existing one if the file already had one.
    settings->createNewChildElement ("VALUE")->setAttribute ("name", "defaultPreset");
    settings->getChildByAttribute ("name", "defaultPreset")->setAttribute ("val", "Crispy Lungs");
    ASSERT_TRUE (settings->writeTo (settingsFile));

    auto second = loadKnub();
    // Restored right after loading and before checking the result, so a failed load still leaves
    // the file as later tests expect.
    ASSERT_TRUE (settingsFile.replaceWithText (originalSettings)); // later tests expect "Default"
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (parameterTexts (*second, macros),
               (Texts { { "knub", "71 %" }, { "buzz", "87 %" }, { "wd_wide", "0 %" }, { "disp", "0 %" },
                        { "disp_freq", "1.50 kHz" }, { "shift", "OFF" }, { "shift_freq", "250 Hz" }, { "dry_wet", "10 %" } }));
}

TEST_F (Vst3Host, BypassIsTheProcessorsOwnSwitch)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "bypass");
    // Index 17 in the host's list is the processor's own bypass parameter.
    EXPECT_EQ (instance->getParameters().indexOf (bypass), 17); // no extra parameter was added for it
    EXPECT_EQ (bypass->getText (bypass->getDefaultValue(), 100), "Off");
    // Two steps, for off and on.
    EXPECT_EQ (bypass->getNumSteps(), 2);
}

TEST_F (Vst3Host, AcceptsOnlyStereoInAndStereoOut)
{
    using Set = juce::AudioChannelSet;
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), Set::stereo());

    struct Case { Set input, output; bool accepted; const char* what; };
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true, "stereo in, stereo out" },
        { Set::mono(), Set::stereo(), false, "mono in" },
        { Set::stereo(), Set::mono(), false, "mono out" },
        { Set::mono(), Set::mono(), false, "mono in and out" },
        { Set::create5point1(), Set::create5point1(), false, "surround" },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // checkBusesLayoutSupported only asks; the check after the loop confirms that the current
        // layout stayed stereo.
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), Set::stereo()); // probing changed nothing
}

TEST_F (Vst3Host, ReportsHalfASecondOfTail)
{
    instance->prepareToPlay (sampleRate, blockSize);
    // The tolerance is one sample at 48 kHz.
    EXPECT_NEAR (instance->getTailLengthSeconds(), 0.5, 1.0 / sampleRate);
    instance->releaseResources();
}

// A host builds its program menu from the plug-in's unit information (the interface the SDK's
// validator checks too): one program list with one program, whose name must not be empty.
TEST_F (Vst3Host, ListsOneProgramWithAName)
{
    // Picks up the VST3 component pointer through JUCE's extension visitor; it stays null if the
    // instance is not a VST3 client.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    // queryInterface hands back a reference, which is released once the program name has been
    // read.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&unitInfo)), Steinberg::kResultOk);
    ASSERT_NE (unitInfo, nullptr);

    ASSERT_EQ (unitInfo->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    juce::String text;
    // String128 holds UTF-16 code units; they are converted one at a time up to the terminator or
    // the 128-unit limit.
    for (int i = 0; i < 128 && name[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) name[i]);
    EXPECT_EQ (text, "KNUB");
    unitInfo->release();
}

namespace
{
/** Every parameter's value as the plug-in shows it, in the host's order. The text is compared rather
    than the host's cached value: the host keeps what it sent, the plug-in snaps it to its steps. */
std::vector<juce::String> parameterTexts (juce::AudioPluginInstance& instance)
{
    // One text per parameter, in the host's order, so two instances compare position by position.
    std::vector<juce::String> texts;
    for (auto* p : instance.getParameters())
        texts.push_back (p->getCurrentValueAsText());
    return texts;
}

/** The plug-in's own state element inside the host's saved state: the host keeps the component
    state as base64 text; the plug-in's block in it starts with its magic "VC2!". */
std::unique_ptr<juce::XmlElement> pluginStateElement (const juce::MemoryBlock& hostState, juce::MemoryBlock& componentState)
{
    // componentState is filled for the caller, so the decoded bytes stay available, as the
    // hidden-prefix search below uses them.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (hostXml == nullptr)
        return {};
    const auto* component = hostXml->getChildByName ("IComponent");
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return {};

    const auto text = std::string (static_cast<const char*> (componentState.getData()), componentState.getSize());
    // The magic is searched for anywhere in the decoded data; the length in the block's header
    // limits the text getXmlFromBinary parses, so bytes after the block are not read as XML.
    const auto start = text.find ("VC2!");
    if (start == std::string::npos)
        return {};
    return juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (componentState.getData()) + start,
                                                   (int) (componentState.getSize() - start));
}
} // namespace

TEST_F (Vst3Host, ChangedStateRestoresIntoASecondInstance)
{
    // Move every parameter somewhere else, reproducibly; "shift_sync" flips the SHIFT stash too.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    for (auto* p : instance->getParameters())
        p->setValueNotifyingHost (anywhere (random));

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    auto second = loadKnub();
    ASSERT_NE (second, nullptr);
    // A fresh instance must differ from the moved one, or the restore below would prove nothing.
    ASSERT_NE (parameterTexts (*second), parameterTexts (*instance));
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (parameterTexts (*second), parameterTexts (*instance));

    // Saving the second instance gives the same plug-in state back.
    juce::MemoryBlock secondState, firstComponent, secondComponent;
    second->getStateInformation (secondState);
    const auto first = pluginStateElement (state, firstComponent);
    const auto again = pluginStateElement (secondState, secondComponent);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (again, nullptr);
    // With false as the second argument, the attributes must also appear in the same order.
    EXPECT_TRUE (again->isEquivalentTo (first.get(), false));
}

TEST_F (Vst3Host, NoHiddenParameterReachesTheHost)
{
    EXPECT_EQ (instance->getParameters().size(), 70);

    juce::MemoryBlock state, component;
    instance->getStateInformation (state);
    const auto element = pluginStateElement (state, component);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "KnubState");

    // Exactly the 70 user-facing values and the eight settings: nothing of the hidden tree.
    juce::StringArray expected;
    for (const auto& p : qfn::test::expectedParameters)
        expected.add (p.id);
    // The eight non-parameter settings the state may carry next to the parameter values.
    expected.addArray ({ "activeSchemeName", "vfxEnabled", "vfxFrameHz", "osOrder", "shiftStashFree",
                         "shiftStashSync", "shiftStashFreeSeen", "shiftStashSyncSeen" });
    juce::StringArray names;
    for (int i = 0; i < element->getNumAttributes(); ++i)
        names.add (element->getAttributeName (i));
    // Both lists are sorted case-sensitively, so they are compared as sets of names regardless of
    // their order in the XML.
    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names, expected);

    // The search covers every decoded byte, including the trailer, not only the plug-in's XML.
    const auto bytes = std::string (static_cast<const char*> (component.getData()), component.getSize());
    for (const char* hiddenPrefix : { "util_", "r1_", "r2_", "wd_tr_", "wd_sh", "wd_ens_", "wd_del_", "bz_", "outer_",
                                      "buzz_eq.", "dispz_", "disp_q" })
        EXPECT_EQ (bytes.find (hiddenPrefix), std::string::npos) << hiddenPrefix;
}

TEST_F (Vst3Host, RendersFiniteAudio)
{
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    constexpr int numBlocks = 20; // long enough to pass any latency the processor reports
    constexpr double toneHz = 220.0;
    double energy = 0.0;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
            {
                // Time comes from the absolute sample index, so the 220 Hz tone continues without
                // a break across blocks.
                const auto t = (double) (block * blockSize + n) / sampleRate;
                buffer.setSample (ch, n, (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * toneHz * t)));
            }

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
            {
                const auto sample = buffer.getSample (ch, n);
                ASSERT_TRUE (std::isfinite (sample)) << "block " << block << ", channel " << ch << ", sample " << n;
                // Only the last ten blocks, 5120 samples, count toward the energy.
                if (block >= numBlocks / 2)
                    energy += (double) sample * sample;
            }
    }
    EXPECT_GT (energy, 0.0) << "the second half of the render is silent";
    instance->releaseResources();
}

TEST_F (Vst3Host, SeesTheReportedLatencyAtEachRate)
{
    // The outer multiband stage and the knub chain's three each look ahead 1.5 ms. The plug-in
    // prepares when the host activates it, after the host has read the old figure, so the new one
    // arrives as a latency-change restart on the message thread.
    for (const auto& [rate, expected] : { std::pair { 44100.0, 264 }, { 48000.0, 288 }, { 96000.0, 576 } })
    {
        instance->prepareToPlay (rate, blockSize);
        // Four stages of 1.5 ms make 6 ms: 48000 × 0.006 = 288 samples, 96000 × 0.006 = 576, and
        // 44100 × 0.006 = 264.6, which is expected as 264. The binding is copied into the lambda
        // by an init-capture, because a structured binding cannot be captured by name before
        // C++20.
        const auto reported = [this, expected = expected] { return instance->getLatencySamples() == expected; };
        EXPECT_TRUE (qfn::test::pumpMessagesUntil (reported)) << rate << " Hz: " << instance->getLatencySamples();
        instance->releaseResources();
    }
}

namespace
{
// Same lookup by position in expectedParameters as in the shared helper; an unknown ID gives null.
juce::AudioProcessorParameter* parameterById (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (size_t i = 0; i < qfn::test::expectedParameters.size(); ++i)
        if (id == qfn::test::expectedParameters[i].id)
            return instance.getParameters()[(int) i];
    return nullptr;
}
} // namespace

TEST_F (Vst3Host, RendersFiniteBoundedAudioWithEveryMacroUp)
{
    // Normalised values: every macro at full, SHIFT well off its centre, TIGHT, and a MIX blend.
    const std::pair<const char*, float> settings[] {
        { "knub", 1.0f }, { "buzz", 1.0f }, { "wd_wide", 1.0f }, { "disp", 1.0f }, { "shift", 0.8f },
        { "tight", 0.5f }, { "mix", 0.7f }, { "fuzz_tone_on", 1.0f }, { "ts_amount", 0.9f },
    };
    // Each parameter must exist before it is set, so a renamed ID fails here with its name.
    for (const auto& [id, value] : settings)
    {
        auto* p = parameterById (*instance, id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (value);
    }

    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Seeded so that the noise is the same on every run.
    juce::Random random (7);
    // 100 blocks of 512 samples make 51200 samples, about 1.07 s at 48 kHz.
    constexpr int numBlocks = 100; // about a second
    double energy = 0.0;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample (ch, n, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
            {
                const auto sample = buffer.getSample (ch, n);
                ASSERT_TRUE (std::isfinite (sample)) << "block " << block << ", channel " << ch << ", sample " << n;
                ASSERT_LE (std::abs (sample), 1.0f) << "soft clip is on, output gain 0 dB";
                energy += (double) sample * sample;
            }
    }
    EXPECT_GT (energy, 0.0);
    instance->releaseResources();
}

TEST_F (Vst3Host, OpensItsEditorAtTheStoredScaleAndClosesIt)
{
    // Opening an editor needs a display, so without one the test is skipped rather than failed.
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    // The editor reads its scale and panel state from the shared settings file when it opens.
    const auto config = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    const auto settingsFile = config.getChildFile ("Quillfern/KNUB/ui.settings");
    const auto originalSettings = settingsFile.loadFileAsString();
    // Parses the original text on every call, so each case starts from it with only the scale and
    // panel keys changed; if it cannot be parsed, a new PROPERTIES root is used.
    const auto writeSettings = [&] (double scale) {
        auto settings = juce::parseXML (originalSettings);
        if (settings == nullptr)
            settings = std::make_unique<juce::XmlElement> ("PROPERTIES");
        for (const auto& [key, value] : { std::pair<const char*, juce::String> { "editorScale", juce::String (scale) },
                                          std::pair<const char*, juce::String> { "advancedOpen", "0" } })
        {
            auto* entry = settings->getChildByAttribute ("name", key);
            if (entry == nullptr)
            {
                entry = settings->createNewChildElement ("VALUE");
                entry->setAttribute ("name", key);
            }
            entry->setAttribute ("val", value);
        }
        return settings->writeTo (settingsFile);
    };

    struct Case
    {
        double scale;
        int width, height;
    };
    // The expected size is 700 × 358 times the scale: at 1.5 that gives 1050 × 537.
    for (const auto& c : { Case { 1.0, 700, 358 }, Case { 1.5, 1050, 537 } })
    {
        ASSERT_TRUE (writeSettings (c.scale));
        // The test owns the editor through the unique_ptr, so resetting it deletes the editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        editor->addToDesktop (0);
        editor->setVisible (true);
        // The plug-in's editor attaches and runs its timer.
        qfn::test::pumpMessagesUntil ([&] { return editor->getWidth() == c.width && editor->getHeight() == c.height; });

        EXPECT_EQ (editor->getWidth(), c.width) << "scale " << c.scale;
        EXPECT_EQ (editor->getHeight(), c.height) << "scale " << c.scale;

        editor.reset();
        // Deleting the editor clears the host's active editor, and the messages are pumped until
        // that shows.
        qfn::test::pumpMessagesUntil ([&] { return instance->getActiveEditor() == nullptr; });
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
    // Puts the original settings back so that later tests do not open at a changed scale.
    ASSERT_TRUE (settingsFile.replaceWithText (originalSettings));
}
