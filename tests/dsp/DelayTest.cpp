/*
 * Tests a stereo delay module through a parameter harness under the "d_" prefix. Each test sets
 * parameters, runs a buffer through process in place in 512-sample slices, and checks where echoes
 * land and with what gain. The same harness exercises feedback, ping-pong, the loop band-pass, LFO
 * modulation of time and filter, and the equal-power mix. Impulse tests run fully wet, so a tiny
 * dry leak remains, and echoes are found by a threshold just above it. Several checks rely on the
 * rule that feedback reads the previous sample's wet value, so each loop is one sample longer than
 * the set time.
 */
#include <gtest/gtest.h>

#include "dsp/Delay.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::dsp::Delay;

namespace
{
constexpr double delayFs = 48000.0;
constexpr int delayBlockSize = 512;

class DelayTest : public ::testing::Test
{
protected:
    // The module is bound before prepare so it reads the harness parameters from the first block.
    void SetUp() override
    {
        qfn::dsp::bindDelay (delay, harness.getState(), "d_");
        prepare (delayFs);
    }

    // maxBlock is a parameter so the long-run test can prepare for its 16384-sample blocks. The
    // channel count is always two here.
    void prepare (double rate, int maxBlock = delayBlockSize) { delay.prepare ({ rate, (juce::uint32) maxBlock, 2 }); }

    // An unknown id or a rejected value fails the test and names the id.
    void set (const char* localId, float value) { ASSERT_TRUE (harness.set (juce::String ("d_") + localId, value)) << localId; }

    /** A plain echo: fully wet, no feedback, no filter, no modulation. */
    void plainEcho (float timeMs)
    {
        // With stereoLink on, timeL sets both channels, so plain-echo tests only need one time.
        set ("stereoLink", 1.0f);
        set ("timeL", timeMs);
        set ("feedback", 0.0f);
        set ("dryWet", 100.0f);
    }

    // Slices are views onto the caller's buffer at an offset, so processing is in place and the
    // last slice may be shorter.
    void run (juce::AudioBuffer<float>& buffer, int chunk = delayBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            delay.process (slice);
        }
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addDelayParameters (layout, "d_"); } };
    Delay delay;
};

/** Sample indices whose magnitude exceeds the threshold. */
std::vector<int> pulsesAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    std::vector<int> found;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        if (std::abs (buffer.getSample (channel, n)) > threshold)
            found.push_back (n);
    return found;
}

constexpr float dryLeakAtFullWet = 1.0e-6f; // cos (1.5707964f) is -4.4e-8, not 0: far below this bound
} // namespace

// The fourteen defaults are checked by their prefixed ids to within 1e-3.
TEST_F (DelayTest, LayoutHasTheFourteenParametersWithTheirDefaults)
{
    const std::vector<std::pair<const char*, float>> defaults {
        { "stereoLink", 1.0f }, { "timeL", 250.0f }, { "timeR", 250.0f }, { "feedback", 30.0f },
        { "pingPong", 0.0f }, { "filterOn", 0.0f }, { "filterFreq", 1000.0f }, { "filterWidth", 1.0f },
        { "lfoRate", 1.0f }, { "lfoShape", 0.0f }, { "lfoDelayAmt", 0.0f }, { "lfoFiltAmt", 0.0f },
        { "smoothing", 0.0f }, { "dryWet", 50.0f }
    };
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (harness.get (juce::String ("d_") + id), value, 1.0e-3f) << id;

    // The display name of lfoDelayAmt is compared with an exact UTF-8 string, so the arrow
    // character in it must survive encoding.
    auto* arrow = harness.getState().getParameter ("d_lfoDelayAmt");
    ASSERT_NE (arrow, nullptr);
    EXPECT_EQ (arrow->getName (64), juce::String (juce::CharPointer_UTF8 ("LFO\xe2\x86\x92" "Delay")));
}

// A mix of 0 must give the input back bit for bit even with full feedback, ping-pong, the filter,
// full modulation and a 3 ms time. The 300-sample chunks do not divide the prepared 512.
TEST_F (DelayTest, DryWetZeroIsBitExactWhateverTheLoopDoes)
{
    set ("dryWet", 0.0f);
    set ("feedback", 100.0f);
    set ("pingPong", 1.0f);
    set ("filterOn", 1.0f);
    set ("lfoDelayAmt", 100.0f);
    set ("lfoFiltAmt", 100.0f);
    set ("timeL", 3.0f);
    const auto input = qfn::test::noise (8192, 2, 5);
    auto output = input;
    run (output, 300);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 8192), -1) << "channel " << ch;
}

namespace
{
// expectedLeft and expectedRight are the rate times the effective time. For example, 15 ms at 48
// kHz is 720 samples, and 5000 ms at 44.1 kHz is 220500.
struct TimeCase
{
    double rate;
    float timeLMs, timeRMs;
    bool link;
    int expectedLeft, expectedRight; // samples
};

class DelayTime : public DelayTest, public ::testing::WithParamInterface<TimeCase> {};
} // namespace

// Each channel must show exactly one pulse above the leak bound, at its own delay. In the linked
// row, timeR is set but both sides land at 12000.
TEST_P (DelayTime, EchoArrivesAfterTheTimeInSamples)
{
    const auto c = GetParam();
    prepare (c.rate);
    plainEcho (c.timeLMs);
    set ("stereoLink", c.link ? 1.0f : 0.0f);
    set ("timeR", c.timeRMs);

    // The buffer is sized from the longer of the two delays plus 64 samples, so both echoes fit.
    auto buffer = qfn::test::impulse (std::max (c.expectedLeft, c.expectedRight) + 64);
    run (buffer);
    EXPECT_EQ (pulsesAbove (buffer, 0, dryLeakAtFullWet), std::vector<int> { c.expectedLeft });
    EXPECT_EQ (pulsesAbove (buffer, 1, dryLeakAtFullWet), std::vector<int> { c.expectedRight });
    EXPECT_NEAR (buffer.getSample (0, c.expectedLeft), 1.0f, 1.0e-6f); // integer delays read exactly
}

INSTANTIATE_TEST_SUITE_P (Table, DelayTime, ::testing::Values (
    //       rate     timeL  timeR  link   left   right
    TimeCase { 48000.0, 250.0f, 90.0f, true, 12000, 12000 },  // link on: "timeR" has no effect
    TimeCase { 48000.0, 15.0f, 20.0f, false, 720, 960 },      // the wide chain's offsets
    TimeCase { 44100.0, 10.0f, 20.0f, false, 441, 882 },
    TimeCase { 96000.0, 15.0f, 20.0f, false, 1440, 1920 },
    TimeCase { 44100.0, 5000.0f, 20.0f, false, 220500, 882 })); // the longest time fits the line

namespace
{
// loopGain is the expected ratio between successive repeats for the given feedback percent.
struct FeedbackCase
{
    float feedbackPercent;
    double loopGain;
};

class DelayFeedback : public DelayTest, public ::testing::WithParamInterface<FeedbackCase> {};
} // namespace

// With a 480-sample time, repeat k lands at k x 480 + (k - 1): 480, 961, 1442, 1923. Its level is
// loopGain^(k - 1), so at 50 % the levels are 1, 0.5, 0.25, 0.125. The sample just before each
// repeat must stay at the leak level.
TEST_P (DelayFeedback, EachRepeatIsTheLoopGainTimesThePrevious)
{
    const auto c = GetParam();
    plainEcho (10.0f); // 480 samples
    set ("feedback", c.feedbackPercent);
    auto buffer = qfn::test::impulse (2400);
    run (buffer);

    // The write of sample n feeds back the wet value of sample n - 1, so the loop is D + 1 samples long.
    for (int k = 1; k <= 4; ++k)
    {
        const auto at = k * 480 + (k - 1);
        EXPECT_NEAR (buffer.getSample (0, at), std::pow (c.loopGain, k - 1), 1.0e-6) << "repeat " << k;
        EXPECT_NEAR (buffer.getSample (0, at - 1), 0.0f, dryLeakAtFullWet) << "repeat " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, DelayFeedback, ::testing::Values (
    FeedbackCase { 0.0f, 0.0 }, FeedbackCase { 50.0f, 0.5 }, FeedbackCase { 100.0f, 0.97 })); // 100 % is held at 0.97

// The impulse is on the left only. The first repeat stays on the left at 1, and each later repeat
// crosses sides at half the level, 481 samples on. The pulse lists show nothing else appears on
// either side.
TEST_F (DelayTest, PingPongSendsOnlyTheFeedbackAcross)
{
    plainEcho (10.0f);
    set ("feedback", 50.0f);
    set ("pingPong", 1.0f);
    auto buffer = qfn::test::impulse (2000);
    buffer.clear (1, 0, 2000); // a signal on the left only

    run (buffer);
    EXPECT_NEAR (buffer.getSample (0, 480), 1.0f, 1.0e-6f);  // first repeat on its own side
    EXPECT_NEAR (buffer.getSample (1, 961), 0.5f, 1.0e-6f);  // then across
    EXPECT_NEAR (buffer.getSample (0, 1442), 0.25f, 1.0e-6f); // and back
    EXPECT_EQ (pulsesAbove (buffer, 0, dryLeakAtFullWet), (std::vector<int> { 480, 1442 }));
    EXPECT_EQ (pulsesAbove (buffer, 1, dryLeakAtFullWet), (std::vector<int> { 961, 1923 }));
}

// 1 ms at 44.1 kHz is 44.1 samples, and full depth swings it by half, to 22.05..66.15. At 20 Hz,
// the 8820 samples cover four full LFO cycles, so the minimum and maximum are both reached.
TEST_F (DelayTest, DelayModulationSwingsHalfTheTimeEachWayAndRightLeadsByAQuarterCycle)
{
    prepare (44100.0);
    plainEcho (1.0f); // 44.1 samples, swinging 22.05 .. 66.15 at full depth
    set ("lfoDelayAmt", 100.0f);
    set ("lfoRate", 20.0f);

    // On a straight line x[n] = s n the Hermite read is exact, so the delay is (x - wet) / s.
    constexpr int length = 8820;
    constexpr float slope = 1.0e-3f;
    juce::AudioBuffer<float> buffer (2, length);
    for (int n = 0; n < length; ++n)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, n, slope * (float) n);
    run (buffer);

    // This recovers the delay from the ramp: the input minus the output, divided by the slope.
    const auto delayAt = [&] (int ch, int n) { return (slope * (float) n - buffer.getSample (ch, n)) / slope; };
    // At sample 100 the right channel's LFO phase is 0.25 + 100 x 20 / 44100, about 0.295 cycles,
    // because it leads the left by a quarter cycle.
    EXPECT_NEAR (delayAt (1, 100), 44.1 + 22.05 * std::sin (juce::MathConstants<double>::twoPi * (0.25 + 100 * 20.0 / 44100.0)), 0.02);

    float lowest = 1.0e9f, highest = 0.0f;
    for (int n = 200; n < length; ++n) // past the first 66 samples, whose history is still silence
    {
        lowest = std::min (lowest, delayAt (0, n));
        highest = std::max (highest, delayAt (0, n));
    }
    EXPECT_NEAR (lowest, 22.05f, 0.02f);
    EXPECT_NEAR (highest, 66.15f, 0.02f);
}

// The first repeat is the loop band-pass's impulse response. Its gain at the 2 kHz centre must
// equal Q in decibels, about 3.01 dB for Q = 1.4142. At 200 Hz it must be more than 15 dB down.
TEST_F (DelayTest, BandPassInTheLoopPeaksAtQ)
{
    plainEcho (10.0f);
    set ("filterOn", 1.0f);
    set ("filterFreq", 2000.0f);
    set ("filterWidth", 1.0f); // Q = 1 / (2 sinh (ln 2 / 2)) = 1.4142
    auto buffer = qfn::test::impulse (480 + 8192);
    run (buffer);

    const auto* response = buffer.getReadPointer (0) + 480; // the first repeat is the band-pass's impulse response
    const auto q = 1.0 / (2.0 * std::sinh (0.34657359 * 1.0));
    EXPECT_NEAR (qfn::test::magnitudeDbAt (response, 8192, 2000.0, delayFs), 20.0 * std::log10 (q), 0.05);
    EXPECT_LT (qfn::test::magnitudeDbAt (response, 8192, 200.0, delayFs), -15.0);
}

// This instance is prepared without binding, so only its built-in values act. At 44.1 kHz, 250 ms
// is 11025 samples, and the impulse goes into both channels. The dry part at 0 and the first echo
// at 11025 both get the sqrt 0.5 gain. The second repeat lands one loop later, at 2 x 11025 + 1,
// scaled by 0.3.
TEST_F (DelayTest, UnboundModuleUsesItsFallbacks)
{
    Delay unbound; // link off, 250 ms on both sides, 30 % feedback, 50 % mix
    unbound.prepare ({ 44100.0, 4096, 2 });
    auto buffer = qfn::test::impulse (3 * 11025);
    for (int start = 0; start < buffer.getNumSamples(); start += 4096)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, start, std::min (4096, buffer.getNumSamples() - start));
        unbound.process (slice);
    }
    const auto half = std::sqrt (0.5f); // equal-power gains at a mix of 0.5
    EXPECT_NEAR (buffer.getSample (0, 0), half, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (0, 11025), half, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 2 * 11025 + 1), 0.3f * half, 1.0e-6f);
}

// The mono buffer runs on the fixture module, and a three-channel copy runs on a fresh module
// prepared for two channels. The slice loop uses fixed 512-sample slices, which works because 4096
// is exactly 8 of them. The left outputs must match bit for bit, and the third channel must come
// back as the source.
TEST_F (DelayTest, MonoBufferMatchesTheLeftOfAStereoCopyAndExtraChannelsAreUntouched)
{
    set ("feedback", 60.0f);
    set ("timeL", 3.0f);
    set ("filterOn", 1.0f);
    set ("lfoFiltAmt", 50.0f);
    const auto source = qfn::test::noise (4096, 1, 11);

    juce::AudioBuffer<float> mono (source), threeChannels (3, 4096);
    for (int ch = 0; ch < 3; ++ch)
        threeChannels.copyFrom (ch, 0, source, 0, 0, 4096);

    run (mono);
    Delay fresh; // a second instance on the same parameters: both start with the same filter glide
    qfn::dsp::bindDelay (fresh, harness.getState(), "d_");
    fresh.prepare ({ delayFs, (juce::uint32) delayBlockSize, 2 });
    for (int start = 0; start < 4096; start += delayBlockSize)
    {
        juce::AudioBuffer<float> slice (threeChannels.getArrayOfWritePointers(), 3, start, delayBlockSize);
        fresh.process (slice);
    }

    EXPECT_EQ (qfn::test::firstDifference (mono.getReadPointer (0), threeChannels.getReadPointer (0), 4096), -1);
    EXPECT_EQ (qfn::test::firstDifference (source.getReadPointer (0), threeChannels.getReadPointer (2), 4096), -1);
}

// The second pass after reset must repeat the first bit for bit. That includes the feedback state
// and the restarted LFO.
TEST_F (DelayTest, ResetRestartsFromSilenceWithTheSameOscillators)
{
    set ("feedback", 70.0f);
    set ("lfoDelayAmt", 40.0f);
    set ("lfoShape", 4.0f); // sample and hold: the random sequence must restart too
    set ("lfoRate", 15.0f);
    set ("timeL", 20.0f);
    const auto input = qfn::test::noise (9000, 2, 3);
    auto first = input, second = input;
    run (first);
    delay.reset();
    run (second);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (first.getReadPointer (ch), second.getReadPointer (ch), 9000), -1);
}

// 4 x 512 = 2048 samples go through a single process call, four times the prepared block. A
// zero-length buffer follows. Neither call may allocate while the guard is alive.
TEST_F (DelayTest, ProcessDoesNotAllocateEvenForBlocksLongerThanPrepared)
{
    set ("filterOn", 1.0f);
    set ("lfoFiltAmt", 100.0f);
    set ("lfoDelayAmt", 100.0f);
    set ("pingPong", 1.0f);
    auto buffer = qfn::test::noise (4 * delayBlockSize, 2, 9);
    juce::AudioBuffer<float> empty (2, 0);

    qfn::test::AllocationGuard guard;
    delay.process (buffer);
    delay.process (empty);
    EXPECT_EQ (guard.count(), 0u);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

// Thirty seconds at 48 kHz is 1,440,000 samples, processed as 88 blocks of 16384. The seeded
// random source makes every run the same. With the loop open, a pure delay at full wet only moves
// samples, so the peak stays at 1 plus the leak. With the loop closed, the bound is 2.
TEST_F (DelayTest, WideChainSettingsStayBoundedOverThirtySecondsOfNoise)
{
    // The wide chain's fixed settings: no feedback, so the loop cannot run away. The second row keeps
    // them but closes the loop at its limit through the recipe's 9-octave band-pass (Q held at 0.1).
    for (const auto loopClosed : { false, true })
    {
        constexpr int bigBlock = 16384;
        prepare (delayFs, bigBlock);
        set ("stereoLink", 0.0f);
        set ("timeL", 15.0f);
        set ("timeR", 20.0f);
        set ("feedback", loopClosed ? 100.0f : 0.0f);
        set ("pingPong", 0.0f);
        set ("filterOn", loopClosed ? 1.0f : 0.0f);
        set ("filterFreq", 1000.0f);
        set ("filterWidth", 9.0f);
        set ("smoothing", 0.0f);
        set ("dryWet", 100.0f);

        juce::Random random (77);
        juce::AudioBuffer<float> block (2, bigBlock);
        float largest = 0.0f;
        for (int done = 0; done < (int) (30.0 * delayFs); done += bigBlock)
        {
            // The block is refilled each pass because process overwrote it with the previous
            // output.
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < bigBlock; ++n)
                    block.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);
            delay.process (block);
            largest = std::max (largest, qfn::test::peak (block));
        }
        EXPECT_LE (largest, loopClosed ? 2.0f : 1.0f + 1.0e-6f) << (loopClosed ? "loop closed" : "as the wide chain runs it");
        // Only the last block is checked for finite values. The peak check above covers all
        // blocks.
        EXPECT_TRUE (qfn::test::allFinite (block));
    }
}
