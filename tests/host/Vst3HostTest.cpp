#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The bundle folder KNUB.vst3, two levels above the folder that holds the shared object.
juce::String knubBundlePath()
{
    return juce::File (KNUB_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadKnub (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, knubBundlePath());
    if (descriptions.isEmpty())
        return {};
    juce::String error;
    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
}
} // namespace

TEST (Vst3Host, PluginLoadsAndDescribesItself)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, knubBundlePath());
    ASSERT_EQ (descriptions.size(), 1);
    const auto& d = *descriptions[0];
    EXPECT_EQ (d.name, "KNUB");
    EXPECT_EQ (d.manufacturerName, "Quillfern");
    EXPECT_EQ (d.version, "1.2.1");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);

    auto instance = loadKnub();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "KNUB");
}
