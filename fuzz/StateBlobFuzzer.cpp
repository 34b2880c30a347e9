// The state a host hands back to setStateInformation, all of it: the fuzzed bytes are the whole
// block, header and length included, given to a processor that is prepared and playing. A state may
// change the oversampling order, which prepares the signal path again. Every restored value must be
// finite and in range, and the next block must come out finite.

#include "FuzzEnvironment.h"

#include "processor/GainAudioProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

GainAudioProcessor& preparedProcessor()
{
    static auto* processor = [] // kept to the end, like the framework
    {
        auto* p = new GainAudioProcessor();
        p->setRateAndBufferSizeDetails (sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }();
    return *processor;
}

/** A quiet, full-band test signal: the same every time, so a finding replays. */
void fillInput (juce::AudioBuffer<float>& buffer)
{
    std::uint32_t noise = 12345u;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            noise = noise * 1664525u + 1013904223u; // a linear congruential generator
            buffer.setSample (channel, i, 0.25f * ((float) (noise >> 8) / (float) (1u << 24) - 0.5f));
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer calls it per input

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    qfn::fuzz::FuzzEnvironment::get();
    auto& processor = preparedProcessor();

    // A copy of exactly `size` bytes, so a read past the block's end is a heap overflow ASan sees.
    juce::HeapBlock<std::uint8_t> block (size);
    std::copy (data, data + size, block.get());
    processor.setStateInformation (block.get(), (int) size);

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            std::abort();
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillInput (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                std::abort();
    return 0;
}
