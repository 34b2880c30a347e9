#include <gtest/gtest.h>

#include "dsp/ModuleSupport.h"
#include "dsp/TransientShaper.h"
#include "support/AllocationGuard.h"
#include "support/LevelProfile.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::dsp::TransientShaper;
namespace test = qfn::test;

namespace
{
constexpr double transientShaperFs = 48000.0;
constexpr int transientShaperBlockSize = 512;
constexpr float boostDepthDb = 30.0f; // the depth the plug-in's owner sets
constexpr float cutDepthDb = 18.0618f;
constexpr float minimumAmount = 0.014356f;

void addShaperParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, bool withSpeed)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "ts_amount", 1 }, "Amount",
                                                             juce::NormalisableRange<float> { -100.0f, 100.0f, 0.1f }, 0.0f));
    if (withSpeed)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "ts_speed", 1 }, "Speed",
                                                                 juce::NormalisableRange<float> { 20.0f, 500.0f, 0.01f }, 100.0f));
}

/** Silence, then a constant level from `onset` on, on both channels (right at `rightLevel`). */
juce::AudioBuffer<float> step (int numSamples, int onset, float level, float rightLevel)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    for (int n = onset; n < numSamples; ++n)
    {
        buffer.setSample (0, n, level);
        buffer.setSample (1, n, rightLevel);
    }
    return buffer;
}

double gainDbAt (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel, int n)
{
    return 20.0 * std::log10 ((double) out.getSample (channel, n) / (double) in.getSample (channel, n));
}

void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        EXPECT_EQ (test::firstDifference (a.getReadPointer (ch), b.getReadPointer (ch), a.getNumSamples()), -1)
            << "channel " << ch;
}
} // namespace

namespace
{
class TransientShaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::dsp::bindTransientShaper (shaper, harness.getState(), "ts_amount", "ts_speed");
        shaper.boostDepthDb = boostDepthDb;
        shaper.updateCoefficients();
        shaper.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, 2 });
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        qfn::dsp::forEachSlice (buffer, transientShaperBlockSize, [this] (juce::AudioBuffer<float>& slice) { shaper.process (slice); });
    }

    /** Time constant (ms) of the transient amount's decay after a constant-level onset, read back
        from the applied gain once the window has filled and only the minimum amount is left. */
    double measuredReleaseMs (float amountPercent, float depthDb)
    {
        constexpr int onset = 480, numSamples = 6000;
        const auto input = step (numSamples, onset, 0.5f, 0.5f);
        auto output = input;
        shaper.reset();
        run (output);

        const auto amountAt = [&] (int n) // transient amount recovered from the gain
        { return gainDbAt (output, input, 0, n) / (amountPercent * 0.01 * depthDb) - minimumAmount; };
        const int n1 = onset + shaper.getWindowLength() + 50, n2 = n1 + 2000;
        const auto decayPerSample = std::log (amountAt (n2) / amountAt (n1)) / (n2 - n1);
        return -1000.0 / (decayPerSample * transientShaperFs);
    }

    test::ModuleHarness harness { [] (auto& layout) { addShaperParameters (layout, true); } };
    TransientShaper shaper;
};

struct OnsetCase
{
    float amountPercent, boostDepthDb, expectedGainDb;
};

class TransientShaperOnset : public TransientShaperTest, public ::testing::WithParamInterface<OnsetCase>
{
};
} // namespace

TEST_P (TransientShaperOnset, AttackAfterSilenceGetsTheFullDepthThenDecays)
{
    const auto c = GetParam();
    harness.set ("ts_amount", c.amountPercent);
    shaper.boostDepthDb = c.boostDepthDb;
    shaper.updateCoefficients();
    shaper.reset();

    constexpr int onset = 1000;
    constexpr int numSamples = 36000; // 0.75 s: the decay (39.5 ms time constant) has long finished
    const auto input = step (numSamples, onset, 0.5f, 0.5f);
    auto output = input;
    run (output);

    // The onset meets a window that holds only silence: the excess is far above the detection
    // range, so the transient amount is 1 and the gain is the whole depth.
    EXPECT_NEAR (gainDbAt (output, input, 0, onset), c.expectedGainDb, 0.001);
    // Once the window is full of the steady level only the minimum amount is left.
    EXPECT_NEAR (gainDbAt (output, input, 0, numSamples - 1), c.expectedGainDb * minimumAmount, 1.0e-4);
    EXPECT_EQ (test::firstDifference (output.getReadPointer (0), output.getReadPointer (1), numSamples), -1);
}

INSTANTIATE_TEST_SUITE_P (Table, TransientShaperOnset, ::testing::Values (
    //           amount  boostDepth  expected dB
    OnsetCase {  100.0f, boostDepthDb,  30.0f },
    OnsetCase {   50.0f, boostDepthDb,  15.0f },
    OnsetCase { -100.0f, boostDepthDb, -cutDepthDb },
    OnsetCase {  -25.0f, boostDepthDb, -0.25f * cutDepthDb },
    OnsetCase {  100.0f, 0.0f,          cutDepthDb })); // no boost depth: cuts and boosts share one depth

namespace
{
struct ReleaseCase
{
    float speedPercent, amountPercent;
    double expectedMs;
};

class TransientShaperRelease : public TransientShaperTest, public ::testing::WithParamInterface<ReleaseCase>
{
};
} // namespace

TEST_P (TransientShaperRelease, DecayTimeIsBaseTimeOverSpeed)
{
    const auto c = GetParam();
    harness.set ("ts_amount", c.amountPercent);
    harness.set ("ts_speed", c.speedPercent); // after prepare: picked up by the next block
    const auto depth = c.amountPercent > 0.0f ? boostDepthDb : cutDepthDb;
    EXPECT_NEAR (measuredReleaseMs (c.amountPercent, depth), c.expectedMs, c.expectedMs * 0.002);
}

INSTANTIATE_TEST_SUITE_P (Table, TransientShaperRelease, ::testing::Values (
    //            speed  amount  expected ms (3953.5 / speed)
    ReleaseCase {  20.0f, 100.0f, 197.675 },
    ReleaseCase { 100.0f, 100.0f,  39.535 },
    ReleaseCase { 500.0f, 100.0f,   7.907 },
    ReleaseCase { 100.0f, -60.0f,  39.535 }));

TEST_F (TransientShaperTest, SteadySineGetsOnlyTheMinimumAmount)
{
    // For a steady sine the fast level exceeds the mean-square level by at most about 3 dB, below
    // the detection range, so the gain settles at amount * depth * minimumAmount dB (0.43 dB at +100 %).
    struct Case { double frequencyHz; float amountPercent; };
    for (const auto [frequencyHz, amountPercent] : { Case { 20.0, 100.0f }, Case { 1000.0, 100.0f }, Case { 1000.0, -100.0f } })
    {
        harness.set ("ts_amount", amountPercent);
        shaper.reset();
        const auto input = test::sine (frequencyHz, transientShaperFs, 48000);
        auto output = input;
        run (output);

        const auto expectedDb = amountPercent * 0.01 * (amountPercent > 0.0f ? boostDepthDb : cutDepthDb) * minimumAmount;
        auto worstDb = 0.0;
        for (int n = 36000; n < 48000; ++n) // after 0.75 s the onset's transient has decayed below 1e-6 dB
            if (std::abs (input.getSample (0, n)) > 1.0e-3f)
                worstDb = std::max (worstDb, std::abs (gainDbAt (output, input, 0, n) - expectedDb));
        EXPECT_LT (worstDb, 1.0e-4) << frequencyHz << " Hz at " << amountPercent << " %";
    }
}

TEST_F (TransientShaperTest, QuietAttacksAreGatedTowardTheMinimumAmount)
{
    harness.set ("ts_amount", 100.0f);
    // Onset at the first sample of a block: the fast follower is seeded there, so the fast level is
    // the step's level. Gate: 0 at -48.9576 dB, 1 at -43 dB, linear in dB between.
    for (const auto levelDb : { -60.0f, -48.0f, -46.0f, -44.0f, -40.0f })
    {
        shaper.reset();
        const auto level = std::pow (10.0f, levelDb / 20.0f);
        const auto input = step (64, 0, level, level);
        auto output = input;
        shaper.process (output);

        const auto gate = juce::jlimit (0.0, 1.0, (levelDb + 48.9576) / (-43.0 + 48.9576));
        const auto expectedDb = boostDepthDb * (minimumAmount + (1.0 - minimumAmount) * gate);
        EXPECT_NEAR (gainDbAt (output, input, 0, 0), expectedDb, 0.002) << levelDb << " dB";
    }
}

TEST_F (TransientShaperTest, ChannelsShareOneGainFromTheLouderAndExtraChannelsAreUntouched)
{
    harness.set ("ts_amount", 100.0f);
    const auto input = step (3000, 500, 0.05f, 0.5f); // the right channel is the louder
    auto stereo = input;
    run (stereo);
    for (int n = 500; n < 3000; n += 97)
        ASSERT_NEAR (gainDbAt (stereo, input, 0, n), gainDbAt (stereo, input, 1, n), 1.0e-4) << "sample " << n;

    // Mono: the left channel alone, detected on its own level, so its gain differs from the stereo one.
    juce::AudioBuffer<float> mono (1, 3000);
    mono.copyFrom (0, 0, input, 0, 0, 3000);
    shaper.reset();
    run (mono);
    const auto solo = step (3000, 500, 0.05f, 0.05f);
    auto soloOut = solo;
    shaper.reset();
    run (soloOut);
    EXPECT_EQ (test::firstDifference (mono.getReadPointer (0), soloOut.getReadPointer (0), 3000), -1);

    // A third channel is never read or written.
    juce::AudioBuffer<float> three (3, 3000);
    for (int ch = 0; ch < 3; ++ch)
        three.copyFrom (ch, 0, input, 1, 0, 3000);
    shaper.reset();
    run (three);
    EXPECT_EQ (test::firstDifference (three.getReadPointer (2), input.getReadPointer (1), 3000), -1);
    EXPECT_NE (test::firstDifference (three.getReadPointer (0), input.getReadPointer (1), 3000), -1);
}

TEST_F (TransientShaperTest, AmountZeroLeavesBufferAndDetectorUntouched)
{
    const auto active = step (2000, 700, 0.4f, 0.3f);
    const auto after = step (2000, 0, 0.2f, 0.2f);

    // Two histories that differ only in what passed while the amount was 0: if a paused block
    // were measured, the window would differ and so would the next active block.
    const auto runWithPause = [&] (const juce::AudioBuffer<float>& pause)
    {
        shaper.reset();
        harness.set ("ts_amount", 80.0f);
        auto first = active;
        run (first);
        harness.set ("ts_amount", 0.0f);
        auto paused = pause;
        run (paused);
        expectIdentical (paused, pause);
        harness.set ("ts_amount", 80.0f);
        auto next = after;
        run (next);
        return next;
    };

    juce::AudioBuffer<float> silence (2, 2000);
    silence.clear();
    expectIdentical (runWithPause (test::noise (2000, 2, 3, 0.9f)), runWithPause (silence));
}

TEST_F (TransientShaperTest, BypassFlagAndMissingParametersLeaveTheBufferUnchanged)
{
    harness.set ("ts_amount", 100.0f);
    const auto input = test::noise (1000, 2, 5);

    shaper.bypassed = true;
    auto bypassed = input;
    run (bypassed);
    expectIdentical (bypassed, input);

    // Bound to a tree that lacks the amount: it reads 0 and the module does nothing.
    test::ModuleHarness empty { [] (auto&) {} };
    TransientShaper unboundAmount;
    qfn::dsp::bindTransientShaper (unboundAmount, empty.getState(), "ts_amount", "ts_speed");
    unboundAmount.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, 2 });
    auto missing = input;
    unboundAmount.process (missing);
    expectIdentical (missing, input);

    // Never bound: the fallbacks apply.
    TransientShaper unbound;
    unbound.amountFallback = 100.0f;
    unbound.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, 2 });
    auto fallback = input;
    unbound.process (fallback);
    EXPECT_NE (test::firstDifference (fallback.getReadPointer (0), input.getReadPointer (0), 1000), -1);
}

TEST_F (TransientShaperTest, MissingSpeedReadsTwentyPercent)
{
    test::ModuleHarness amountOnly { [] (auto& layout) { addShaperParameters (layout, false); } };
    shaper = TransientShaper {};
    qfn::dsp::bindTransientShaper (shaper, amountOnly.getState(), "ts_amount", "ts_speed");
    shaper.boostDepthDb = boostDepthDb;
    shaper.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, 2 });
    amountOnly.set ("ts_amount", 100.0f);
    EXPECT_NEAR (measuredReleaseMs (100.0f, boostDepthDb), 197.675, 0.4);
}

TEST_F (TransientShaperTest, WindowShortenedMidStreamForgetsTheSamplesItLeftBehind)
{
    // A loud sine, then the window is shortened to 5 ms, then silence and an onset: the onset must
    // get the whole depth, as with a shaper that had the short window from the start. Entries left
    // behind by the shortening must not keep the slow level up.
    harness.set ("ts_amount", 100.0f);
    TransientShaper reference;
    qfn::dsp::bindTransientShaper (reference, harness.getState(), "ts_amount", "ts_speed");
    reference.boostDepthDb = boostDepthDb;
    reference.rmsWindowMs = 5.0f;
    reference.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, 2 });

    constexpr int changeAt = 7168, silenceAt = 14336, onset = 19456, numSamples = 24576;
    auto input = test::sine (1000.0, transientShaperFs, numSamples, 2, 0.9f);
    for (int ch = 0; ch < 2; ++ch)
    {
        input.clear (ch, silenceAt, numSamples - silenceAt);
        for (int n = onset; n < numSamples; ++n)
            input.setSample (ch, n, 0.5f);
    }

    auto output = input, referenceOutput = input;
    juce::AudioBuffer<float> before (output.getArrayOfWritePointers(), 2, 0, changeAt);
    juce::AudioBuffer<float> after (output.getArrayOfWritePointers(), 2, changeAt, numSamples - changeAt);
    run (before);
    shaper.rmsWindowMs = 5.0f;
    shaper.updateCoefficients();
    run (after);
    qfn::dsp::forEachSlice (referenceOutput, transientShaperBlockSize, [&] (juce::AudioBuffer<float>& slice) { reference.process (slice); });

    EXPECT_EQ (shaper.getWindowLength(), 240);
    EXPECT_NEAR (gainDbAt (output, input, 0, onset), boostDepthDb, 0.001);
    for (const auto n : { onset, onset + 100, onset + 2000 })
        EXPECT_NEAR (gainDbAt (output, input, 0, n), gainDbAt (referenceOutput, input, 0, n), 0.001) << "sample " << n;
}

TEST (TransientShaperPreparation, WindowLengthIsClampedBeforeAndAfterPrepare)
{
    TransientShaper shaper;
    shaper.amountFallback = 100.0f;
    shaper.updateCoefficients();
    EXPECT_EQ (shaper.getWindowLength(), 0); // no ring yet

    // Unprepared: the buffer comes back unchanged instead of being measured against empty storage.
    const auto input = test::noise (256, 2, 9);
    auto buffer = input;
    shaper.process (buffer);
    expectIdentical (buffer, input);

    struct Case { double rate; float windowMs; int expected; };
    for (const auto c : { Case { 48000.0, 25.4296f, 1221 }, Case { 44100.0, 25.4296f, 1121 },
                          Case { 0.0, 25.4296f, 1221 }, Case { -1.0, 25.4296f, 1221 },
                          Case { 48000.0, 5000.0f, 24000 }, Case { 48000.0, 0.0f, 1 } })
    {
        shaper.rmsWindowMs = c.windowMs;
        shaper.prepare ({ c.rate, 512, 2 });
        EXPECT_EQ (shaper.getWindowLength(), c.expected) << c.rate << " Hz, " << c.windowMs << " ms";
    }
}

TEST (TransientShaperPreparation, RateZeroFallsBackToFortyEightKilohertz)
{
    TransientShaper atZero, at48k;
    atZero.amountFallback = at48k.amountFallback = 70.0f;
    atZero.prepare ({ 0.0, 512, 2 });
    at48k.prepare ({ 48000.0, 512, 2 });
    const auto input = step (4000, 300, 0.3f, 0.2f);
    auto a = input, b = input;
    atZero.process (a);
    at48k.process (b);
    expectIdentical (a, b);
}

TEST_F (TransientShaperTest, ProcessDoesNotAllocate)
{
    harness.set ("ts_amount", -40.0f);
    harness.set ("ts_speed", 250.0f);
    auto buffer = test::noise (transientShaperBlockSize, 2, 11);
    test::AllocationGuard guard;
    shaper.process (buffer);
    EXPECT_EQ (guard.count(), 0u);
}

namespace
{
struct ShaperReferenceCase
{
    const char* label;
    float amountPercent, speedPercent;
    int channels;
    std::vector<double> profile; // levelProfile (output, 8), measured on an earlier build

    friend std::ostream& operator<< (std::ostream& os, const ShaperReferenceCase& c) { return os << c.label; }
};

class TransientShaperReference : public TransientShaperTest, public ::testing::WithParamInterface<ShaperReferenceCase> {};
} // namespace

// The drum pattern over quiet noise: the profile pins the detectors, the amount curve and gate and
// the gain to what they produced before the loop was restructured (0.001 dB: the fifth significant
// figure of a level).
TEST_P (TransientShaperReference, RenderKeepsItsLevelProfile)
{
    const auto& c = GetParam();
    ASSERT_TRUE (harness.set ("ts_amount", c.amountPercent));
    ASSERT_TRUE (harness.set ("ts_speed", c.speedPercent));
    shaper.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, (juce::uint32) c.channels });

    const auto length = (int) transientShaperFs;
    auto buffer = test::drums (transientShaperFs, length, c.channels);
    const auto floor = test::noise (length, c.channels, 11, 0.003f);
    for (int ch = 0; ch < c.channels; ++ch)
        buffer.addFrom (ch, 0, floor, ch, 0, length);
    run (buffer);
    test::expectProfileNear (test::levelProfile (buffer, 8), c.profile, 0.001, c.label);
}

INSTANTIATE_TEST_SUITE_P (Settings, TransientShaperReference, ::testing::Values (
    ShaperReferenceCase { "boost", 60.0f, 100.0f, 2,
        { -0.3217, -20.8178, -28.9003, -39.0512, 0.3779, -20.5259, -28.7737, -38.9840,
          -0.2607, -20.8182, -27.8774, -39.0681, 0.4223, -20.5265, -27.7695, -38.9954,
          17.0690 } },
    ShaperReferenceCase { "cut, fast", -80.0f, 300.0f, 2,
        { -14.5545, -21.6454, -29.3842, -39.5177, -14.0511, -21.3531, -29.2573, -39.4505,
          -14.5452, -21.6457, -28.3629, -39.5346, -14.0455, -21.3537, -28.2548, -39.4619,
          -5.8473 } },
    ShaperReferenceCase { "full boost, slow, mono", 100.0f, 20.0f, 1,
        { 14.3526, -7.3491, -21.1936, -34.9227, 14.9421, -7.0598, -21.0904, -34.8653,
          29.0783 } }));

TEST_F (TransientShaperTest, BlockLengthsChangeNoSampleOnEitherChannelCount)
{
    // The detection runs in passes over chunks, with four-sample groups; lengths that end a chunk or a
    // group anywhere must give the samples a single long block gives, bit for bit. Both signs of the
    // amount, mono and stereo, a curve exponent of 1 and no gate included.
    struct Case
    {
        float amountPercent, curvePower, gateHighDb;
        int channels;
    };
    for (const auto& c : { Case { -70.0f, 1.2752f, -43.0f, 2 }, Case { 60.0f, 1.2752f, -43.0f, 1 }, Case { 100.0f, 1.0f, -48.9576f, 2 } })
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amountPercent << ", " << c.channels << " channels");
        harness.set ("ts_amount", c.amountPercent);
        const auto render = [&] (int blockLength)
        {
            TransientShaper fresh;
            qfn::dsp::bindTransientShaper (fresh, harness.getState(), "ts_amount", "ts_speed");
            fresh.boostDepthDb = boostDepthDb;
            fresh.curvePower = c.curvePower;
            fresh.gateHighDb = c.gateHighDb; // equal to the low end: no gate
            fresh.prepare ({ transientShaperFs, (juce::uint32) transientShaperBlockSize, (juce::uint32) c.channels });
            auto buffer = test::drums (transientShaperFs, 4000, c.channels, 3, 0.8f);
            buffer.addFrom (0, 0, test::noise (4000, 1, 8, 0.05f), 0, 0, 4000);
            qfn::dsp::forEachSlice (buffer, blockLength, [&] (juce::AudioBuffer<float>& slice) { fresh.process (slice); });
            return buffer;
        };

        const auto reference = render (4000);
        for (const auto blockLength : { 1, 3, 63, 64, 65, 130, 512 })
        {
            SCOPED_TRACE (testing::Message() << "blocks of " << blockLength);
            expectIdentical (render (blockLength), reference);
        }
    }
}
