#pragma once

#include "dsp/ModuleSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <vector>

namespace qfn::dsp
{
/** Runs a module's sample loop at 2^order times the host rate, or at the host rate when the order is 0.

    Each doubling is a half-band low-pass made of two parallel chains of first-order all-pass sections
    (polyphase IIR): going up, the direct chain gives the even output samples and the delayed chain the
    odd ones; going down, the even and odd input samples pass the chains and the mean of the direct
    output and the previous delayed output is the result. The designs and stage settings are those of
    juce::dsp::Oversampling's high-quality half-band IIR set (fractional latency), and every sample is
    computed with the same operations in the same order, so the output is the same to the bit; the
    difference is speed: both channels and both chains of a pair of channels run side by side in one
    four-lane vector, where the framework runs the four chains one after the other.

    Only the channels of the block given are taken up, handed to the work and brought back down; the
    others' filter states stay untouched. */
class OptionalOversampler
{
public:
    /** Sets the order (0..4; 0 or below: no oversampling), the channel count (below 1: 2) and the
        longest host block. Allocates. */
    void prepare (int order, int numChannels, int maxBlockSize);

    /** Clears the filters' states. */
    void reset() noexcept;

    bool isActive() const noexcept { return ! stages.empty(); }

    /** The working rate over the host rate: 2^order, 1 when off. */
    int getFactor() const noexcept { return factor; }

    /** The filters' delay in host samples, rounded up to whole samples; 0 when off. */
    int getLatencySamples() const noexcept;

    /** The filters' delay in host samples with its fraction (their phase delay near DC, which holds
        across the audio band); 0 when off. */
    double getExactLatencySamples() const noexcept { return stages.empty() ? 0.0 : (double) latencySamples; }

    /** Runs work (juce::dsp::AudioBlock<float>) on the block at the working rate: the block itself when
        off; otherwise its first min (block, prepared) channels, taken up and then brought back down.
        The block must not be longer than the prepared block size. */
    template <typename Work>
    void process (juce::dsp::AudioBlock<float> block, Work&& work) noexcept
    {
        if (stages.empty())
        {
            work (block);
            return;
        }

        const auto channels = std::min ((int) block.getNumChannels(), numPreparedChannels);
        const auto numSamples = (int) block.getNumSamples();
        jassert (numSamples <= maxBlockSize);
        work (processUp (block, channels, numSamples));
        processDown (block, channels, numSamples);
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

    /** The most all-pass sections one chain of a stage may have (the designs used need at most 6). */
    static constexpr int maxSections = 12;

private:
    /** One chain of all-pass sections per direction, x -> y = a x + s, s = x - a y, for every channel. */
    struct Chains
    {
        std::array<float, maxSections> direct {}, delayed {}; // coefficients a
        int numDirect = 0, numDelayed = 0;                       // numDirect is numDelayed or one more
        std::vector<float> directState, delayedState;           // s, maxSections per channel
    };

    /** One doubling: its filters, the previous delayed output per channel of its down chain, and its
        output at the higher rate. */
    struct Stage
    {
        Chains up, down;
        std::vector<float> downDelay;
        juce::AudioBuffer<float> buffer;
    };

    juce::dsp::AudioBlock<float> processUp (juce::dsp::AudioBlock<float> block, int channels, int numSamples) noexcept;
    void processDown (juce::dsp::AudioBlock<float> block, int channels, int numSamples) noexcept;

    static void upsamplePair (Chains& chains, int first, int second, const float* inFirst, const float* inSecond,
                              float* outFirst, float* outSecond, int numSamples) noexcept;
    static void downsamplePair (Chains& chains, float* delays, int first, int second, const float* inFirst,
                                const float* inSecond, float* outFirst, float* outSecond, int numSamples) noexcept;
    static void flushTinyStates (Chains& chains) noexcept;

    std::vector<Stage> stages;
    std::vector<float> spareChannel; // stands in for the partner of a channel without one
    int factor = 1;
    int maxBlockSize = 1024;
    int numPreparedChannels = 2;
    float latencySamples = 0.0f;
};
} // namespace qfn::dsp
