#include <gtest/gtest.h>

#include "support/AllocationGuard.h"
#include "support/EndToEndSettings.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <sstream>

namespace
{
struct HostSetup
{
    double sampleRate;
    int blockSize;
    int oversamplingOrder;
};

void PrintTo (const HostSetup& c, std::ostream* out)
{
    *out << c.sampleRate << " Hz, " << c.blockSize << "-sample blocks, oversampling order " << c.oversamplingOrder;
}

class RealTimeSafety : public ::testing::TestWithParam<HostSetup>
{
protected:
    /** Streams `seconds` of drums in host blocks, each processBlock call under its own allocation
        guard; returns a description of the first block that allocated (empty when none did). */
    std::string streamCountingAllocations (double seconds, const char* phase)
    {
        const auto c = GetParam();
        const auto numSamples = std::max (c.blockSize, (int) (seconds * c.sampleRate));
        auto input = qfn::test::drums (c.sampleRate, numSamples, 2, ++signalSeed);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += c.blockSize)
        {
            juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, start, std::min (c.blockSize, numSamples - start));
            std::size_t allocations = 0;
            {
                qfn::test::AllocationGuard guard;
                harness.processor.processBlock (block, midi);
                allocations = guard.count();
            }
            if (allocations > 0)
            {
                std::ostringstream where;
                where << phase << ": " << allocations << " allocation(s) in the block at sample " << start;
                return where.str();
            }
        }
        EXPECT_TRUE (qfn::test::allFinite (input)) << phase;
        return {};
    }

    void apply (const qfn::test::NormalisedSetting* begin, const qfn::test::NormalisedSetting* end)
    {
        for (auto* s = begin; s != end; ++s)
            harness.setNormalised (s->id, s->value);
    }

    qfn::test::ProcessorHarness harness;
    std::uint32_t signalSeed = 0;
};

using std::begin, std::end;
} // namespace

// No editor exists (the test never creates one). Between the phases the message thread changes
// parameters, loads a preset and restores a state, as a host and the user would while it plays.
TEST_P (RealTimeSafety, ProcessBlockNeverAllocatesAfterPreparation)
{
    const auto c = GetParam();
    ASSERT_EQ (harness.processor.getActiveEditor(), nullptr);

    apply (begin (qfn::test::everyStageOnSettings), end (qfn::test::everyStageOnSettings));
    harness.processor.setOversamplingOrder (c.oversamplingOrder);
    harness.prepare (c.sampleRate, c.blockSize);

    // Every stage fades in from the first block on; then everything off (the chains fall asleep and
    // the longest fade, 120 ms, ends), on again (they wake and reset), a preset, and a restored state.
    EXPECT_EQ (streamCountingAllocations (0.15, "every stage on"), "");

    apply (begin (qfn::test::transparentSettings), end (qfn::test::transparentSettings));
    EXPECT_EQ (streamCountingAllocations (0.15, "every stage off"), "");

    apply (begin (qfn::test::everyStageOnSettings), end (qfn::test::everyStageOnSettings));
    juce::MemoryBlock everyStageOn;
    harness.processor.getStateInformation (everyStageOn);
    EXPECT_EQ (streamCountingAllocations (0.1, "every stage on again"), "");

    ASSERT_TRUE (harness.processor.presetManager->selectPresetByName ("Plasma Cannon"));
    EXPECT_EQ (streamCountingAllocations (0.05, "after a preset load"), "");

    harness.processor.setStateInformation (everyStageOn.getData(), (int) everyStageOn.getSize());
    EXPECT_EQ (streamCountingAllocations (0.05, "after a state restore"), "");
}

namespace
{
std::vector<HostSetup> hostSetupsAtEveryOrder()
{
    std::vector<HostSetup> setups;
    for (int order = 0; order <= 4; ++order)
        for (const auto& [rate, blockSize] : { std::pair { 44100.0, 64 }, { 48000.0, 512 }, { 96000.0, 1024 }, { 192000.0, 1 } })
            setups.push_back ({ rate, blockSize, order });
    return setups;
}

std::string setupName (const ::testing::TestParamInfo<HostSetup>& info)
{
    return std::to_string ((int) info.param.sampleRate) + "Hz_" + std::to_string (info.param.blockSize) + "_order"
         + std::to_string (info.param.oversamplingOrder);
}
} // namespace

INSTANTIATE_TEST_SUITE_P (HostSetups, RealTimeSafety, ::testing::ValuesIn (hostSetupsAtEveryOrder()), setupName);
