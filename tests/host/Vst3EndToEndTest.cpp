#include <gtest/gtest.h>

#include "KnubPlugin.h"
#include "support/AllocationGuard.h"
#include "support/EndToEndSettings.h"
#include "support/MessagePump.h"
#include "support/Signals.h"

#include <random>

namespace
{
using namespace qfn::test;
using host::loadKnub;
using host::parameterById;

constexpr int preparedBlockSize = 512;

template <size_t N>
void apply (juce::AudioPluginInstance& instance, const NormalisedSetting (&settings)[N])
{
    for (const auto& s : settings)
        if (auto* p = parameterById (instance, s.id))
            p->setValueNotifyingHost (s.value);
        else
            ADD_FAILURE() << "no parameter " << s.id;
}

/** Streams the buffer through the instance in host blocks of blockSize samples (the last may be shorter). */
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (blockSize, buffer.getNumSamples() - start));
        instance.processBlock (block, midi);
    }
}

/** The oversampling order the plug-in saves in its state; -1 when the state cannot be read. */
int savedOversamplingOrder (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    int order = -1;
    host::editPluginState (state, [&order] (juce::XmlElement& knubState) { order = knubState.getIntAttribute ("osOrder", -1); });
    return order;
}

/** Sets the plug-in's oversampling order, which only its state carries, through the host's
    save and restore; true when the plug-in took it. */
bool setOversamplingOrder (juce::AudioPluginInstance& instance, int order)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    if (! host::editPluginState (state, [order] (juce::XmlElement& knubState) { knubState.setAttribute ("osOrder", order); }))
        return false;
    instance.setStateInformation (state.getData(), (int) state.getSize());
    return savedOversamplingOrder (instance) == order;
}

/** The delay d at which output[n] == input[n - d] bit for bit over 64 samples from `from`; -1 when
    no delay up to maxDelay fits. */
int exactDelay (const float* output, const float* input, int from, int maxDelay)
{
    constexpr int probeLength = 64;
    for (int d = 0; d <= std::min (maxDelay, from); ++d)
        if (firstDifference (output + from, input + from - d, probeLength) == -1)
            return d;
    return -1;
}
} // namespace

//==============================================================================
namespace
{
struct TransparencyCase
{
    double sampleRate;
    int oversamplingOrder;
};

void PrintTo (const TransparencyCase& c, std::ostream* out)
{
    *out << c.sampleRate << " Hz, oversampling order " << c.oversamplingOrder;
}

class Vst3Transparency : public ::testing::TestWithParam<TransparencyCase>
{
};
} // namespace

// Through the host only: the parameters as a host sets them, the oversampling order through the
// saved state, the latency as the host hears of it (a restart request on the message thread).
TEST_P (Vst3Transparency, OutputIsTheInputDelayedByExactlyTheLatencyTheHostSees)
{
    const auto c = GetParam();
    auto instance = loadKnub (c.sampleRate, preparedBlockSize);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (setOversamplingOrder (*instance, c.oversamplingOrder));
    apply (*instance, transparentSettings);
    EXPECT_EQ (parameterById (*instance, "shift")->getCurrentValueAsText(), "OFF");
    instance->prepareToPlay (c.sampleRate, preparedBlockSize);

    // Half a second to settle from whatever the instance held before the host's values arrived,
    // then one second that must be the input, delayed.
    const auto settle = (int) (0.5 * c.sampleRate), total = settle + (int) c.sampleRate;
    auto buffer = noise (total, 2, 29, 0.5f);
    const auto input = buffer;
    processInBlocks (*instance, buffer, 480);

    const auto delay = exactDelay (buffer.getReadPointer (0), input.getReadPointer (0), settle, settle);
    ASSERT_GT (delay, 0) << "no exact delay of the input found";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return instance->getLatencySamples() == delay; }))
        << "delay " << delay << ", reported " << instance->getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstDifference (buffer.getReadPointer (ch) + settle, input.getReadPointer (ch) + settle - delay, total - settle), -1)
            << "channel " << ch;
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (RatesAndOrders, Vst3Transparency, ::testing::Values (
    TransparencyCase { 44100.0, 0 }, TransparencyCase { 48000.0, 0 }, TransparencyCase { 96000.0, 0 },
    TransparencyCase { 44100.0, 1 }, TransparencyCase { 48000.0, 1 }, TransparencyCase { 96000.0, 1 }));

//==============================================================================
namespace
{
/** Names the given factory preset as the default in the shared settings file for its lifetime, so
    that a new instance starts with it, as a user's default preset does. */
class ScopedDefaultPreset
{
public:
    explicit ScopedDefaultPreset (const juce::String& name)
        : settingsFile (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                            .getChildFile ("Quillfern/KNUB/ui.settings")),
          original (settingsFile.loadFileAsString())
    {
        auto settings = juce::parseXML (original);
        if (settings == nullptr)
            return;
        auto* entry = settings->getChildByAttribute ("name", "defaultPreset");
        if (entry == nullptr)
        {
            entry = settings->createNewChildElement ("VALUE");
            entry->setAttribute ("name", "defaultPreset");
        }
        entry->setAttribute ("val", name);
        written = settings->writeTo (settingsFile);
    }

    ~ScopedDefaultPreset() { settingsFile.replaceWithText (original); }

    bool written = false;

private:
    juce::File settingsFile;
    juce::String original;
};

struct RenderSetup
{
    double sampleRate;
    int blockSize;
};

/** Every rate and every block size of the processor's render matrix appears at least once; each
    preset gets two of these. Block size 1 goes through the wrapper only at the low rates, where it
    costs least. */
constexpr RenderSetup vst3RenderSetups[] {
    { 22050.0, 1 }, { 192000.0, 4096 },  // Default
    { 32000.0, 17 }, { 176400.0, 512 },  // Tectonic Thump
    { 44100.0, 64 }, { 96000.0, 17 },    // Stick of Dynamite
    { 48000.0, 512 }, { 88200.0, 64 },   // Plasma Cannon
    { 22050.0, 4096 }, { 192000.0, 17 }, // Crispy Lungs
    { 32000.0, 1 }, { 48000.0, 4096 },   // Kaboom Casserole
};

constexpr float sanePeak = 4.0f; // the processor's render test explains the bound

class Vst3FactoryPresets : public ::testing::TestWithParam<int> // index into the factory list
{
};

struct FactoryPreset
{
    const char* name;
    const char* knubText; // how the host shows the preset's KNUB, which tells the presets apart
};

constexpr FactoryPreset factoryPresets[] { { "Default", "35 %" }, { "Tectonic Thump", "100 %" },
                                           { "Stick of Dynamite", "87 %" }, { "Plasma Cannon", "79 %" },
                                           { "Crispy Lungs", "71 %" }, { "Kaboom Casserole", "39 %" } };
} // namespace

TEST_P (Vst3FactoryPresets, RenderFiniteAndBoundedAudio)
{
    const auto presetIndex = GetParam();
    const auto& preset = factoryPresets[presetIndex];
    // The first instance of the process writes the factory presets and the settings file.
    ASSERT_NE (loadKnub (48000.0, preparedBlockSize), nullptr);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    {
        ScopedDefaultPreset useIt (preset.name);
        ASSERT_TRUE (useIt.written);
        instance = loadKnub (48000.0, preparedBlockSize);
    }
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (parameterById (*instance, "knub")->getCurrentValueAsText(), preset.knubText) << "not started with " << preset.name;

    // Soft clip off, as in the processor's render test: with it on, a runaway would be a rail.
    auto* softClip = parameterById (*instance, "softClip");
    ASSERT_EQ (softClip->getCurrentValueAsText(), "On");
    softClip->setValueNotifyingHost (0.0f);

    for (const auto& setup : { vst3RenderSetups[2 * presetIndex], vst3RenderSetups[2 * presetIndex + 1] })
    {
        const auto numSamples = (int) (renderSeconds * setup.sampleRate);
        const std::pair<const char*, juce::AudioBuffer<float>> inputs[] {
            { "noise", noise (numSamples, 2, 3, 0.5f) },
            { "drums", drums (setup.sampleRate, numSamples) },
        };
        for (const auto& [signalName, input] : inputs)
        {
            SCOPED_TRACE (juce::String (signalName) + " at " + juce::String (setup.sampleRate) + " Hz, block size "
                          + juce::String (setup.blockSize));
            // A VST3 host never passes more samples than it prepared for (the wrapper's own buffers
            // are that long), so the 4096-sample blocks come with a preparation for 4096.
            instance->prepareToPlay (setup.sampleRate, std::max (setup.blockSize, renderPreparedBlockSize));
            auto buffer = input;
            processInBlocks (*instance, buffer, setup.blockSize);
            instance->releaseResources();

            ASSERT_TRUE (allFinite (buffer));
            EXPECT_LE (peak (buffer), sanePeak);
            EXPECT_GT (rmsDb (buffer, 0, numSamples / 2, numSamples - numSamples / 2), -40.0);
        }
    }
}

namespace
{
std::string presetTestName (const ::testing::TestParamInfo<int>& info)
{
    return juce::String (factoryPresets[info.param].name).removeCharacters (" ").toStdString();
}
} // namespace

INSTANTIATE_TEST_SUITE_P (EveryPreset, Vst3FactoryPresets, ::testing::Range (0, 6), presetTestName);

//==============================================================================
TEST (Vst3Automation, EveryParameterMovedEveryBlockForTenSecondsGivesFiniteAudio)
{
    constexpr double rate = 48000.0;
    auto instance = loadKnub (rate, preparedBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, preparedBlockSize);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 70);
    std::mt19937 random (77);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);

    const auto input = drums (rate, (int) (10.0 * rate));
    juce::AudioBuffer<float> block (2, preparedBlockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start + preparedBlockSize <= input.getNumSamples(); start += preparedBlockSize)
    {
        for (auto* p : parameters)
            p->setValueNotifyingHost (anywhere (random));
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, preparedBlockSize);
        instance->processBlock (block, midi);
        ASSERT_TRUE (allFinite (block)) << "block at sample " << start;
    }
    instance->releaseResources();
}

//==============================================================================
namespace
{
class Vst3StateRoundTrip : public ::testing::TestWithParam<int> // the oversampling order
{
};
} // namespace

// The host saves the original instance's state after it has played for a while, as when a session
// is saved, and restores it into a new instance. After the same warm-up both play the same audio.
TEST_P (Vst3StateRoundTrip, RestoredInstanceRendersTheSameAudioAsTheOriginal)
{
    constexpr double rate = 48000.0;
    auto original = loadKnub (rate, preparedBlockSize);
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (setOversamplingOrder (*original, GetParam()));

    std::mt19937 random (5u + (unsigned) GetParam());
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    for (auto* p : original->getParameters())
        p->setValueNotifyingHost (anywhere (random));
    parameterById (*original, "bypass")->setValueNotifyingHost (0.0f);

    const auto warmUpInput = drums (rate, (int) rate);
    original->prepareToPlay (rate, preparedBlockSize);
    auto originalWarmUp = warmUpInput;
    processInBlocks (*original, originalWarmUp, preparedBlockSize);

    juce::MemoryBlock state;
    original->getStateInformation (state);

    auto restored = loadKnub (rate, preparedBlockSize);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (savedOversamplingOrder (*restored), GetParam());
    restored->prepareToPlay (rate, preparedBlockSize);
    auto restoredWarmUp = warmUpInput;
    processInBlocks (*restored, restoredWarmUp, preparedBlockSize);

    const auto input = noise ((int) rate, 2, 31, 0.5f);
    auto fromOriginal = input, fromRestored = input;
    processInBlocks (*original, fromOriginal, preparedBlockSize);
    processInBlocks (*restored, fromRestored, preparedBlockSize);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (firstDifference (restoredWarmUp.getReadPointer (ch), originalWarmUp.getReadPointer (ch), (int) rate), -1)
            << "warm-up, channel " << ch;
        EXPECT_EQ (firstDifference (fromRestored.getReadPointer (ch), fromOriginal.getReadPointer (ch), (int) rate), -1)
            << "after the warm-up, channel " << ch;
    }
    EXPECT_GT (peak (fromOriginal), 0.0f);
    original->releaseResources();
    restored->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (OversamplingOrders, Vst3StateRoundTrip, ::testing::Values (0, 2));

//==============================================================================
namespace
{
/** JUCE 7.0.5's VST3 wrapper copies the input bus's channel mapping (a small vector) into a local
    in every process call (ClientBufferMapperData::setUpInputChannels): one allocation per block on
    the plug-in's side that no plug-in code can avoid. */
constexpr std::size_t wrapperAllocationsPerBlock = 1;
} // namespace

// The whole block as the host calls it, both wrappers included, with every stage running and no
// editor. The first block after a preparation is left out: in it JUCE's code on both sides also
// sizes its channel-pointer lists. The processor's own first block is counted by its own test,
// which calls processBlock directly.
TEST (Vst3RealTimeSafety, NothingButTheWrappersCopyAllocatesInAProcessCall)
{
    for (const auto& [rate, blockSize] : { std::pair { 44100.0, 64 }, { 48000.0, 512 }, { 96000.0, 1024 }, { 192000.0, 1 } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, block size " + juce::String (blockSize));
        auto instance = loadKnub (rate, blockSize);
        ASSERT_NE (instance, nullptr);
        apply (*instance, everyStageOnSettings);
        instance->prepareToPlay (rate, blockSize);

        auto input = drums (rate, std::max (2 * blockSize, (int) (0.2 * rate)));
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, start, std::min (blockSize, input.getNumSamples() - start));
            if (start == 0)
            {
                instance->processBlock (block, midi);
                continue;
            }
            AllocationGuard guard;
            instance->processBlock (block, midi);
            ASSERT_LE (guard.count(), wrapperAllocationsPerBlock) << "in the block at sample " << start;
        }
        EXPECT_TRUE (allFinite (input));
        instance->releaseResources();
    }
}
