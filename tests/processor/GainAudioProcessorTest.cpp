#include <gtest/gtest.h>

#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <thread>

using qfn::KnubPrefs;

namespace
{
class GainAudioProcessorTest : public ::testing::Test
{
protected:
    /** Sets a parameter in plain units with host notification, on the calling thread. */
    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float get (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    /** Flips "shift_sync" from a thread that is not the message thread, as host automation does. */
    void setSyncFromHostThread (bool on)
    {
        std::thread host ([this, on] { set ("shift_sync", on ? 1.0f : 0.0f); });
        host.join();
    }

    void TearDown() override
    {
        qfn::test::pumpMessagesFor (0); // no update posted by one test may reach the next
    }

    GainAudioProcessor processor;
};
} // namespace

TEST_F (GainAudioProcessorTest, SimpleOverrides)
{
    EXPECT_EQ (processor.getName(), "KNUB");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.5);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "KNUB"); // the one program carries the plug-in's name
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "KNUB");

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    auto* bypass = processor.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, processor.parameters.getParameter ("bypass"));
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (bypass), nullptr);

    EXPECT_EQ (processor.getParameters().size(), 70);
    EXPECT_EQ (processor.oversamplingOrder.load(), 0);
}

TEST_F (GainAudioProcessorTest, AcceptsOnlyStereoInAndStereoOut)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool accepted; const char* what; };
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true, "stereo in, stereo out" },
        { Set::mono(), Set::stereo(), false, "mono in" },
        { Set::stereo(), Set::mono(), false, "mono out" },
        { Set::mono(), Set::mono(), false, "mono in and out" },
        { Set::disabled(), Set::stereo(), false, "input bus disabled" },
        { Set::stereo(), Set::disabled(), false, "output bus disabled" },
        { Set::create5point1(), Set::create5point1(), false, "surround" },
        { Set::discreteChannels (2), Set::stereo(), false, "two unnamed channels in" },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));
}

TEST_F (GainAudioProcessorTest, ShiftStashKeepsOnePositionPerMode)
{
    set ("shift", 48.0f);

    set ("shift_sync", 1.0f); // the sync position was never left: the knob stays
    EXPECT_FLOAT_EQ (get ("shift"), 48.0f);

    set ("shift", 100.0f);
    set ("shift_sync", 0.0f); // back to the free position
    EXPECT_FLOAT_EQ (get ("shift"), 48.0f);

    set ("shift_sync", 1.0f); // and to the sync position
    EXPECT_FLOAT_EQ (get ("shift"), 100.0f);

    set ("shift_sync", 1.0f); // no change of mode, no switch
    EXPECT_FLOAT_EQ (get ("shift"), 100.0f);
}

TEST_F (GainAudioProcessorTest, HostThreadFlipMovesTheKnobOnlyAfterTheMessageLoopRan)
{
    set ("shift", 48.0f);
    set ("shift_sync", 1.0f);
    set ("shift", 100.0f);

    setSyncFromHostThread (false);
    EXPECT_FLOAT_EQ (get ("shift_sync"), 0.0f);
    EXPECT_FLOAT_EQ (get ("shift"), 100.0f); // posted, not yet applied

    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return get ("shift") == 48.0f; }));

    setSyncFromHostThread (true);
    EXPECT_FLOAT_EQ (get ("shift"), 48.0f);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return get ("shift") == 100.0f; }));
}

TEST_F (GainAudioProcessorTest, PresetLoadDoesNotTouchTheStash)
{
    // Both positions seen: free 48, sync 100, now in free mode at 48.
    set ("shift", 48.0f);
    set ("shift_sync", 1.0f);
    set ("shift", 100.0f);
    set ("shift_sync", 0.0f);
    ASSERT_FLOAT_EQ (get ("shift"), 48.0f);

    // A preset applies its values in tree order: "shift" before "shift_sync".
    processor.handleBeforePresetLoad();
    set ("shift", 20.0f);
    set ("shift_sync", 1.0f);
    processor.handleAfterPresetLoad();
    EXPECT_FLOAT_EQ (get ("shift"), 20.0f);

    // The next user flip is measured against the preset's sync mode: 20 becomes the sync position
    // and the free position from before the load comes back.
    set ("shift_sync", 0.0f);
    EXPECT_FLOAT_EQ (get ("shift"), 48.0f);
    set ("shift_sync", 1.0f);
    EXPECT_FLOAT_EQ (get ("shift"), 20.0f);
}

TEST_F (GainAudioProcessorTest, PresetLoadDropsAFlipPostedBeforeIt)
{
    set ("shift", 48.0f);
    setSyncFromHostThread (true);
    ASSERT_TRUE (processor.getShiftStash().isSwitchPending());

    processor.handleBeforePresetLoad();
    set ("shift", 20.0f);
    processor.handleAfterPresetLoad();
    EXPECT_FALSE (processor.getShiftStash().isSwitchPending());

    qfn::test::pumpMessagesFor (20);
    EXPECT_FLOAT_EQ (get ("shift"), 20.0f);
}

TEST_F (GainAudioProcessorTest, PresetInFreeModeAdoptsItsModeWithoutSwitching)
{
    set ("shift", 30.0f);
    set ("shift_sync", 1.0f);
    set ("shift", 90.0f);

    processor.handleBeforePresetLoad();
    set ("shift", 70.0f);
    set ("shift_sync", 0.0f);
    processor.handleAfterPresetLoad();
    EXPECT_FLOAT_EQ (get ("shift"), 70.0f);

    set ("shift_sync", 1.0f); // the sync position was never left (the load did not leave it)
    EXPECT_FLOAT_EQ (get ("shift"), 70.0f);
}

namespace
{
class GainAudioProcessorSettings : public ::testing::Test
{
protected:
    void SetUp() override { qfn::test::TestEnvironment::clearConfigFolder(); }
    void TearDown() override { qfn::test::TestEnvironment::clearConfigFolder(); }

    /** Writes one key to the settings file the way the editor's menu does: get, set, release. */
    static void store (const juce::String& key, const juce::var& value)
    {
        KnubPrefs::get()->file->setValue (key, value);
    }
};
} // namespace

TEST_F (GainAudioProcessorSettings, WithoutASettingsFileEffectsAreOnAtTheAutomaticRate)
{
    GainAudioProcessor processor;
    EXPECT_TRUE (processor.vfxEnabled.load());
    EXPECT_EQ (processor.vfxFrameHz.load(), 0);
}

TEST_F (GainAudioProcessorSettings, StoredAnimationRateIsAutomaticOrFiveToSixtyHz)
{
    struct Case { int stored, expected; };
    const Case cases[] { { -3, 0 }, { 0, 0 }, { 1, 5 }, { 4, 5 }, { 5, 5 }, { 60, 60 }, { 61, 60 }, { 500, 60 } };
    for (const auto& c : cases)
    {
        store (qfn::settingsKeys::vfxHz, c.stored);
        GainAudioProcessor processor;
        EXPECT_EQ (processor.vfxFrameHz.load(), c.expected) << "stored " << c.stored;
        EXPECT_EQ (GainAudioProcessor::limitVfxFrameHz (c.stored), c.expected) << "stored " << c.stored;
    }
}

TEST_F (GainAudioProcessorSettings, StoredEffectsSwitchIsRead)
{
    store (qfn::settingsKeys::vfxEnabled, false);
    GainAudioProcessor off;
    EXPECT_FALSE (off.vfxEnabled.load());

    store (qfn::settingsKeys::vfxEnabled, true);
    GainAudioProcessor on;
    EXPECT_TRUE (on.vfxEnabled.load());
}

TEST (GainAudioProcessorInstances, TwoInstancesShareNoParameters)
{
    GainAudioProcessor a, b;
    auto* knubA = a.parameters.getParameter ("knub");
    knubA->setValueNotifyingHost (knubA->convertTo0to1 (100.0f));
    EXPECT_FLOAT_EQ (a.parameters.getRawParameterValue ("knub")->load(), 100.0f);
    EXPECT_FLOAT_EQ (b.parameters.getRawParameterValue ("knub")->load(), 44.0f);
}

TEST_F (GainAudioProcessorTest, StateRestoreEndingDuringAPresetLoadKeepsTheStashMuted)
{
    set ("shift", 48.0f);
    set ("shift_sync", 1.0f);
    set ("shift", 100.0f);
    set ("shift_sync", 0.0f);
    ASSERT_FLOAT_EQ (get ("shift"), 48.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // A host restores a state (on its own thread in a real host) while a preset is being applied.
    processor.handleBeforePresetLoad();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    set ("shift", 20.0f);
    set ("shift_sync", 1.0f); // still the preset's value: the stash must not bring back 100
    EXPECT_FLOAT_EQ (get ("shift"), 20.0f);
    processor.handleAfterPresetLoad();
    EXPECT_FLOAT_EQ (get ("shift"), 20.0f);

    // Both ended: a user flip switches the stash again.
    set ("shift_sync", 0.0f);
    EXPECT_FLOAT_EQ (get ("shift"), 48.0f);
}
