/*
 * Wraps a real GainAudioProcessor so tests reach it as a host would: prepare it first, set
 * parameters by ID with host notification, and run audio in place, whole or in slices. User-facing
 * parameters live in the processor's parameters tree, hidden ones in chainParams.
 */
#include "support/ProcessorHarness.h"

#include <limits>

namespace qfn::test
{
void ProcessorHarness::prepare (double sampleRate, int maximumBlockSize)
{
    // The rate and block size are recorded on the processor before prepareToPlay is called.
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
}

void ProcessorHarness::set (const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // An unknown ID trips the assertion in debug builds and is ignored otherwise.
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void ProcessorHarness::setNormalised (const juce::String& id, float normalisedValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (normalisedValue);
}

float ProcessorHarness::get (const juce::String& id) const
{
    // The ID must exist: the returned pointer is used without a check.
    return processor.parameters.getRawParameterValue (id)->load();
}

float ProcessorHarness::hidden (const juce::String& id) const
{
    const auto* value = processor.chainParams.getRawParameterValue (id);
    return value != nullptr ? value->load() : std::numeric_limits<float>::quiet_NaN();
}

void ProcessorHarness::setHidden (const juce::String& id, float plainValue)
{
    // An unknown hidden ID is ignored without any assertion.
    if (auto* parameter = processor.chainParams.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void ProcessorHarness::process (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    // Each call gets a fresh, empty MIDI buffer, and it is dropped when the call returns.
    processor.processBlock (buffer, midi);
}

void ProcessorHarness::processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The block borrows the buffer's channel pointers at an offset, so processing writes
        // straight into the caller's buffer. For example, 1000 samples in blocks of 256 run as
        // 256, 256, 256 and then 232.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (blockSize, buffer.getNumSamples() - start));
        process (block);
    }
}

void ProcessorHarness::makeNeutral()
{
    set ("knub", 0.0f);
    set ("buzz", 0.0f);
    set ("wd_wide", 0.0f);
    set ("disp", 0.0f);
    set ("ts_on", 0.0f);
    set ("softClip", 0.0f);
}
} // namespace qfn::test
