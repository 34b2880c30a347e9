#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Loading the built KNUB.vst3 and talking to it only as a host can: through JUCE's VST3 hosting,
    the parameters in the host's order, and the state the host keeps. */
namespace qfn::test::host
{
/** The bundle folder KNUB.vst3. */
juce::String knubBundlePath();

/** A new instance of the plug-in, or null when it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadKnub (double sampleRate, int blockSize);

/** The parameter with the given ID (looked up by its place in the host's list), or null. */
juce::AudioProcessorParameter* parameterById (juce::AudioPluginInstance& instance, const juce::String& id);

/** Rewrites the plug-in's own "KnubState" element inside a state the host saved: the host keeps the
    component state as base64 text, made of the plug-in's block ("VC2!", length, XML, zero byte)
    and the wrapper's trailer behind it, which is kept as it is. False when the state does not have
    that form. */
bool editPluginState (juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit);
} // namespace qfn::test::host
