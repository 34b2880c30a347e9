#pragma once

#include "dsp/ModuleSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <memory>

namespace qfn::dsp
{
/** Runs a module's sample loop at 2^order times the host rate (half-band polyphase IIR filters, the
    high-quality set, fractional latency), or at the host rate when the order is 0.

    Only the channels of the block given are taken up, handed to the work and brought back down.
    (juce::dsp::Oversampling alone hands back a block of every channel it was built for, so a mono
    block on a stereo preparation would also run the second channel's stale samples from an earlier
    block through the module, again and again, and leave its state polluted.) From order 2 on, JUCE's
    inner stages still filter every channel they were built for; the extra channels then carry stale
    but bounded samples through those stages' own filters only. */
class OptionalOversampler
{
public:
    /** Sets the order (0..4; 0 or below: no oversampling), the channel count (below 1: 2) and the
        longest host block. Allocates. */
    void prepare (int order, int numChannels, int maxBlockSize);

    /** Clears the filters' states. */
    void reset() noexcept;

    bool isActive() const noexcept { return oversampler != nullptr; }

    /** The working rate over the host rate: 2^order, 1 when off. */
    int getFactor() const noexcept { return factor; }

    /** The filters' delay in host samples, rounded up to whole samples; 0 when off. */
    int getLatencySamples() const noexcept;

    /** Runs work (juce::dsp::AudioBlock<float>) on the block at the working rate: the block itself when
        off; otherwise its first min (block, prepared) channels, taken up and then brought back down.
        The block must not be longer than the prepared block size. */
    template <typename Work>
    void process (juce::dsp::AudioBlock<float> block, Work&& work) noexcept
    {
        if (oversampler == nullptr)
        {
            work (block);
            return;
        }

        const auto channels = std::min (block.getNumChannels(), oversampler->numChannels);
        auto hostBlock = block.getSubsetChannelBlock (0, channels);
        work (oversampler->processSamplesUp (hostBlock).getSubsetChannelBlock (0, channels));
        oversampler->processSamplesDown (hostBlock);
    }

    /** process() over the first maxChannels channels of the buffer, in slices no longer than the
        prepared block size. */
    template <typename Work>
    void processInSlices (juce::AudioBuffer<float>& buffer, int maxChannels, Work&& work) noexcept
    {
        forEachSlice (buffer, maxBlockSize, [&] (juce::AudioBuffer<float>& slice)
        {
            const auto channels = (size_t) std::max (0, std::min (slice.getNumChannels(), maxChannels));
            process (juce::dsp::AudioBlock<float> (slice).getSubsetChannelBlock (0, channels), work);
        });
    }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int factor = 1;
    int maxBlockSize = 1024;
};
} // namespace qfn::dsp
