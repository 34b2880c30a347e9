/*
 * Tests OptionalOversampler. prepare() takes an order, a channel count and a block size, and
 * process() passes the work function the up-sampled block before bringing the result back down
 * into the caller's block. The parameterised test ties each order to a factor, to whether the
 * oversampler is active, to whether it has latency, and to the size of the block the work sees.
 * The other tests check three things: mono blocks leave a stereo preparation's second channel
 * alone; processInSlices() cuts long buffers without allocating and leaves channels past its limit
 * untouched; and the output matches juce::dsp::Oversampling's half-band IIR filters sample for
 * sample.
 */
#include <gtest/gtest.h>

#include "dsp/OptionalOversampler.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

using qfn::dsp::OptionalOversampler;

namespace
{
constexpr int optionalOversamplerBlockSize = 64;

struct OrderCase
{
    // Order handed to prepare() and the up-sampling factor expected from it.
    int order, factor;
};

class OptionalOversamplerOrder : public ::testing::TestWithParam<OrderCase> {};

// Doubles every sample it is handed, like a module's gain stage.
void doubleInPlace (juce::dsp::AudioBlock<float> block)
{
    block.multiplyBy (2.0f);
}
} // namespace

TEST_P (OptionalOversamplerOrder, WorkRunsAtTheFactorTimesTheHostRate)
{
    const auto [order, factor] = GetParam();
    OptionalOversampler oversampler;
    oversampler.prepare (order, 2, optionalOversamplerBlockSize);
    EXPECT_EQ (oversampler.getFactor(), factor);
    // A factor of 1 must report inactive and zero latency; any real factor must add latency.
    EXPECT_EQ (oversampler.isActive(), factor > 1);
    EXPECT_EQ (oversampler.getLatencySamples() > 0, factor > 1);

    auto buffer = qfn::test::noise (optionalOversamplerBlockSize, 2, 3);
    size_t seenChannels = 0, seenSamples = 0;
    oversampler.process (juce::dsp::AudioBlock<float> (buffer), [&] (juce::dsp::AudioBlock<float> block)
    {
        seenChannels = block.getNumChannels();
        seenSamples = block.getNumSamples();
    });
    EXPECT_EQ (seenChannels, 2u);
    // The work sees the host block times the factor, e.g. order 2 turns 64 samples into 256.
    EXPECT_EQ (seenSamples, (size_t) (optionalOversamplerBlockSize * factor));
}

// Orders -1 and 0 both give factor 1, and order 6 gives the same 16 as order 4, so the factor
// stays between 1 and 16.
INSTANTIATE_TEST_SUITE_P (Orders, OptionalOversamplerOrder, ::testing::Values (
    OrderCase { -1, 1 }, OrderCase { 0, 1 }, OrderCase { 1, 2 }, OrderCase { 2, 4 }, OrderCase { 4, 16 }, OrderCase { 6, 16 }));

TEST (OptionalOversampler, MonoBlocksOnAStereoPreparationLeaveTheSecondChannelAlone)
{
    // Stereo, then mono blocks, then stereo again: the second channel must come out as if the mono
    // blocks had never been there, and the work must see only the block's own channel.
    OptionalOversampler withMono, reference;
    // Both are prepared identically, so the reference shows what the second channel would be had
    // no mono blocks run.
    for (auto* oversampler : { &withMono, &reference })
        oversampler->prepare (1, 2, optionalOversamplerBlockSize);

    auto run = [] (OptionalOversampler& oversampler, juce::AudioBuffer<float>& buffer)
    {
        size_t seenChannels = 0;
        oversampler.process (juce::dsp::AudioBlock<float> (buffer), [&] (juce::dsp::AudioBlock<float> block)
        {
            seenChannels = block.getNumChannels();
            doubleInPlace (block);
        });
        return seenChannels;
    };

    auto first = qfn::test::noise (optionalOversamplerBlockSize, 2, 5), firstReference = first;
    run (withMono, first);
    run (reference, firstReference);

    // Eight mono blocks with their own seeds; each must hand the work exactly one channel.
    for (int n = 0; n < 8; ++n)
    {
        auto mono = qfn::test::noise (optionalOversamplerBlockSize, 1, 11 + (std::uint32_t) n);
        EXPECT_EQ (run (withMono, mono), 1u);
    }

    auto last = qfn::test::noise (optionalOversamplerBlockSize, 2, 7), lastReference = last;
    run (withMono, last);
    run (reference, lastReference);
    // firstDifference returning -1 means the two channels agree at every sample.
    EXPECT_EQ (qfn::test::firstDifference (last.getReadPointer (1), lastReference.getReadPointer (1), optionalOversamplerBlockSize), -1);
}

TEST (OptionalOversampler, SlicesLongBuffersWithoutAllocatingAndKeepsToTheChannelLimit)
{
    OptionalOversampler oversampler;
    // Order 2 (factor 4), three channels, 64-sample preparation.
    oversampler.prepare (2, 3, optionalOversamplerBlockSize);
    // 323 samples: five full 64-sample slices and a final one of 3.
    auto buffer = qfn::test::noise (5 * optionalOversamplerBlockSize + 3, 3, 13);
    const auto input = buffer;

    size_t longestWork = 0;
    {
        qfn::test::AllocationGuard guard;
        // Channel limit 2: only the first two channels go through the work, so the third must come
        // back unchanged.
        oversampler.processInSlices (buffer, 2, [&] (juce::dsp::AudioBlock<float> block)
        {
            longestWork = std::max (longestWork, block.getNumSamples());
            doubleInPlace (block);
        });
        EXPECT_EQ (guard.count(), 0u);
    }

    // No slice exceeds the prepared 64 samples, so the longest work block is 64 x 4 = 256.
    EXPECT_EQ (longestWork, (size_t) (4 * optionalOversamplerBlockSize));
    EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (2), buffer.getReadPointer (2), buffer.getNumSamples()), -1);
    // Doubling adds about 6.02 dB; requiring only 5 dB leaves room for the filters' start-up and
    // latency.
    EXPECT_GT (qfn::test::rmsDb (buffer, 0), qfn::test::rmsDb (input, 0) + 5.0); // doubled, less the filters' edges
}

TEST (OptionalOversampler, GivesTheFrameworksHalfBandIirOversamplingToTheBit)
{
    // The same filters as juce::dsp::Oversampling's high-quality half-band IIR set (fractional latency),
    // run the same way: every sample equal, at every order, for one, two and three channels and blocks
    // of changing lengths, with a nonlinear work in between as a module would do.
    const auto work = [] (juce::dsp::AudioBlock<float> block)
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = block.getSample ((int) ch, (int) i);
                block.setSample ((int) ch, (int) i, 1.5f * x - 0.4f * x * x * x);
            }
    };

    for (const auto channels : { 1, 2, 3 })
        for (int order = 1; order <= 4; ++order)
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, order " << order);
            OptionalOversampler oversampler;
            oversampler.prepare (order, channels, optionalOversamplerBlockSize);
            // Arguments: channel count, order, the half-band polyphase IIR type, maximum quality
            // on and integer latency off.
            juce::dsp::Oversampling<float> reference ((size_t) channels, (size_t) order,
                                                      juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            reference.initProcessing ((size_t) optionalOversamplerBlockSize);
            // The reference's fractional latency is rounded up to whole samples for comparison.
            EXPECT_EQ (oversampler.getLatencySamples(), (int) std::ceil (reference.getLatencyInSamples()));

            std::uint32_t seed = 40;
            // Irregular lengths, down to a single sample, check that filter state carries across
            // blocks exactly as in the reference.
            for (const auto length : { optionalOversamplerBlockSize, 17, 1, optionalOversamplerBlockSize, 63, optionalOversamplerBlockSize, 2, optionalOversamplerBlockSize })
            {
                auto ours = qfn::test::noise (length, channels, ++seed, 0.8f), theirs = ours;
                oversampler.process (juce::dsp::AudioBlock<float> (ours), work);

                juce::dsp::AudioBlock<float> theirBlock (theirs);
                // length << order is length x 2^order, e.g. 17 at order 2 gives 68; the sub-block
                // limits the work to the samples this call actually up-sampled.
                work (reference.processSamplesUp (theirBlock).getSubBlock (0, (size_t) (length << order)));
                reference.processSamplesDown (theirBlock);

                for (int ch = 0; ch < channels; ++ch)
                    ASSERT_EQ (qfn::test::firstDifference (ours.getReadPointer (ch), theirs.getReadPointer (ch), length), -1)
                        << "channel " << ch << ", block of " << length;
            }
        }
}
