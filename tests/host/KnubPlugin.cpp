/*
 * Loads the built VST3 bundle through JUCE's hosting, finds parameters by their place in the
 * expected list, and rewrites the plug-in's XML inside a state the host saved. editPluginState
 * unpacks the host's XML, base64-decodes the component state, splits it into the plug-in's block
 * and the trailer after it, and then rebuilds all three layers around the edited XML.
 */
#include "KnubPlugin.h"

#include "support/ExpectedParameters.h"

#include <cstring>

namespace qfn::test::host
{
juce::String knubBundlePath()
{
    // KNUB.vst3 is two levels above the folder that holds the shared object.
    return juce::File (KNUB_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadKnub (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, knubBundlePath());
    // Null when the bundle yields no plug-in type or more than one.
    if (descriptions.size() != 1)
        return {};
    juce::String error;
    // The error text is dropped; a failed creation simply returns null.
    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* parameterById (juce::AudioPluginInstance& instance, const juce::String& id)
{
    // Relies on the host listing parameters in the same order as expectedParameters, so index i in
    // that list is index i in the host's list; an unknown ID gives null.
    for (size_t i = 0; i < expectedParameters.size(); ++i)
        if (id == expectedParameters[i].id)
            return instance.getParameters()[(int) i];
    return nullptr;
}

bool editPluginState (juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit)
{
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (hostXml == nullptr)
        return false;
    auto* component = hostXml->getChildByName ("IComponent");
    juce::MemoryBlock componentState;
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return false;

    // The plug-in's block: 4 bytes of magic, 4 of text length, the text, a zero byte.
    constexpr size_t headerBytes = 8, terminatorBytes = 1;
    const auto* bytes = static_cast<const char*> (componentState.getData());
    if (componentState.getSize() < headerBytes || std::memcmp (bytes, "VC2!", 4) != 0)
        return false;
    // For example, a text length of 100 gives a block of 8 + 100 + 1 = 109 bytes, and everything
    // after byte 109 is the trailer.
    const auto blockSize = headerBytes + juce::ByteOrder::littleEndianInt (bytes + 4) + terminatorBytes;
    // A header length that runs past the decoded data means the state is not in the expected form.
    if (blockSize > componentState.getSize())
        return false;

    auto pluginXml = juce::AudioProcessor::getXmlFromBinary (bytes, (int) blockSize);
    if (pluginXml == nullptr)
        return false;
    edit (*pluginXml);

    juce::MemoryBlock rewritten;
    // The new block gets a fresh header whose length fits the edited text, so the trailer's offset
    // may shift.
    juce::AudioProcessor::copyXmlToBinary (*pluginXml, rewritten);
    rewritten.append (bytes + blockSize, componentState.getSize() - blockSize);

    component->deleteAllTextElements();
    component->addTextElement (rewritten.toBase64Encoding());
    // copyXmlToBinary appends to the block it is given, so the old host state is cleared first.
    hostState.reset();
    juce::AudioProcessor::copyXmlToBinary (*hostXml, hostState);
    return true;
}
} // namespace qfn::test::host
