#include <gtest/gtest.h>

#include "dsp/PhaserFlanger.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::dsp::PhaserFlanger;

namespace
{
constexpr double phaserFlangerFs = 48000.0;
constexpr int phaserFlangerBlockSize = 512;
constexpr double pi = juce::MathConstants<double>::pi;

enum
{
    phaser = 0,
    flanger = 1,
    doubler = 2
};

class PhaserFlangerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::dsp::bindPhaserFlanger (module, harness.getState(), "p_");
        prepare (phaserFlangerFs);
    }

    void prepare (double rate) { module.prepare ({ rate, (juce::uint32) phaserFlangerBlockSize, 2 }); }

    void set (const char* localId, float value) { ASSERT_TRUE (harness.set (juce::String ("p_") + localId, value)) << localId; }

    void run (juce::AudioBuffer<float>& buffer, int chunk = phaserFlangerBlockSize) { runModule (module, buffer, chunk); }

    static void runModule (PhaserFlanger& target, juce::AudioBuffer<float>& buffer, int chunk = phaserFlangerBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            target.process (slice);
        }
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addPhaserFlangerParameters (layout, "p_"); } };
    PhaserFlanger module;
};

/** x[n] = slope (n + 1): the Hermite read is exact on a straight line, so a fully wet flanger's
    output y = (wet + x) / 2 tells the delay it read at: (x - (2 y - x)) / slope. */
juce::AudioBuffer<float> straightLine (int numSamples, float slope)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int n = 0; n < numSamples; ++n)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, n, slope * (float) (n + 1));
    return buffer;
}

double triangleAt (double phase) // the oscillator's triangle: -1 at phase 0, +1 at 0.5
{
    phase -= std::floor (phase);
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}
} // namespace

TEST_F (PhaserFlangerTest, LayoutHasTheSixteenParametersWithTheirDefaults)
{
    const std::vector<std::pair<const char*, float>> defaults {
        { "mode", 1.0f }, { "amount", 75.0f }, { "modFreq", 0.15f }, { "modPhaseDeg", 0.0f }, { "centerFreq", 400.0f },
        { "spread", 35.0f }, { "notches", 4.0f }, { "flangerTime", 2.5f }, { "doublerTime", 80.0f }, { "feedback", 0.0f },
        { "warmth", 0.0f }, { "dryWet", 100.0f }, { "invertWet", 0.0f }, { "safeBassFreq", 0.0f }, { "stageOrder", 0.0f },
        { "stageQ", 0.71f } // 0.7071 snapped to the range's 0.01 step
    };
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (harness.get (juce::String ("p_") + id), value, 1.0e-3f) << id;
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (harness.getState().getParameter ("p_notches")), nullptr);
}

TEST_F (PhaserFlangerTest, DryWetZeroIsBitExactInEveryModeAlsoWithTheWetInverted)
{
    for (const auto mode : { phaser, flanger, doubler })
        for (const auto stageOrder : { 0.0f, 1.0f })
        {
            set ("mode", (float) mode);
            set ("stageOrder", stageOrder);
            set ("dryWet", 0.0f);
            set ("invertWet", 1.0f);
            set ("feedback", 70.0f);
            set ("warmth", 50.0f);
            set ("modFreq", 3.0f);
            module.reset();
            const auto input = qfn::test::noise (3000, 2, 23);
            auto output = input;
            run (output, 200);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 3000), -1)
                    << "mode " << mode << ", stage order " << stageOrder << ", channel " << ch;
        }
}

namespace
{
struct NotchCase
{
    int stageOrder; // 1 or 2
    int notches;
    float centreHz, spreadPercent, stageQ;
};

class PhaserNotches : public PhaserFlangerTest, public ::testing::WithParamInterface<NotchCase>
{
protected:
    /** Phase of the static cascade at f in radians, from the analogue prototypes through the
        bilinear transform: first order -2 atan (W / Wk), second order -2 atan2 (W / (Q Wk), 1 - (W / Wk)^2),
        with W = tan (pi f / phaserFlangerFs) and Wk the same for stage k. */
    static double cascadePhase (const NotchCase& c, double f)
    {
        const auto stages = 2 * c.notches;
        const auto octaves = 2.0 * c.spreadPercent * 0.01;
        const auto w = std::tan (pi * f / phaserFlangerFs);
        double phase = 0.0;
        for (int k = 0; k < stages; ++k)
        {
            const auto fk = c.centreHz * std::pow (2.0, ((double) k / (stages - 1) - 0.5) * octaves);
            const auto ratio = w / std::tan (pi * fk / phaserFlangerFs);
            phase += c.stageOrder == 1 ? -2.0 * std::atan (ratio)
                                       : -2.0 * std::atan2 (ratio / c.stageQ, 1.0 - ratio * ratio);
        }
        return phase;
    }

    /** Frequencies where the cascade's phase crosses -(2m + 1) pi (notches of (1 + A) / 2) or -2m pi (peaks). */
    static std::vector<double> crossings (const NotchCase& c, bool notches)
    {
        std::vector<double> found;
        const auto target = [notches] (double phase) { return notches ? std::floor ((-phase + pi) / (2.0 * pi)) : std::floor (-phase / (2.0 * pi)); };
        auto previousF = 20.0;
        auto previous = target (cascadePhase (c, previousF));
        for (auto f = previousF * 1.002; f < 0.45 * phaserFlangerFs; f *= 1.002)
        {
            const auto now = target (cascadePhase (c, f));
            if (now != previous)
            {
                auto lo = previousF, hi = f;
                for (int i = 0; i < 60; ++i)
                {
                    const auto mid = 0.5 * (lo + hi);
                    (target (cascadePhase (c, mid)) == previous ? lo : hi) = mid;
                }
                found.push_back (0.5 * (lo + hi));
            }
            previous = now;
            previousF = f;
        }
        return found;
    }
};
} // namespace

TEST_P (PhaserNotches, StaticPhaserNotchesSitWhereTheCascadePhaseIsAnOddMultipleOfPi)
{
    const auto c = GetParam();
    set ("mode", (float) phaser);
    set ("amount", 0.0f);
    set ("stageOrder", (float) (c.stageOrder - 1));
    set ("notches", (float) c.notches);
    set ("centerFreq", c.centreHz);
    set ("spread", c.spreadPercent);
    set ("stageQ", c.stageQ);
    set ("dryWet", 100.0f);

    constexpr int length = 32768;
    constexpr float level = 1.0e-3f; // keeps the second-order path's tanh in its linear range
    auto buffer = qfn::test::impulse (length);
    buffer.applyGain (level);
    run (buffer, 4096);
    buffer.applyGain (1.0f / level);

    const auto notchFrequencies = crossings (c, true);
    ASSERT_FALSE (notchFrequencies.empty());
    for (const auto f : notchFrequencies)
        EXPECT_LT (qfn::test::magnitudeDbAt (buffer.getReadPointer (0), length, f, phaserFlangerFs), -35.0) << "notch at " << f << " Hz";
    for (const auto f : crossings (c, false))
        EXPECT_GT (qfn::test::magnitudeDbAt (buffer.getReadPointer (0), length, f, phaserFlangerFs), -0.1) << "peak at " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Table, PhaserNotches, ::testing::Values (
    //        order notches  centre     spread  Q
    NotchCase { 1,  4,       400.0f,    0.0f,   0.7071f },  // 8 stages on one frequency: 4 notches
    NotchCase { 1,  4,       899.9998f, 45.0f,  0.7071f },
    NotchCase { 1,  42,      1000.0f,   100.0f, 0.7071f },  // 84 stages over two octaves
    NotchCase { 2,  2,       1000.0f,   35.0f,  0.7071f },
    NotchCase { 2,  3,       2000.0f,   50.0f,  4.0f }));

TEST_F (PhaserFlangerTest, NotchCountAboveTheLayoutIsHeldAtEightyFourStages)
{
    // A value beyond the layout's 42 can only come from an unbound parameter set; bind one by hand.
    auto other = qfn::test::ModuleHarness ([] (auto& l)
    {
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "q_notches", 1 }, "Notches",
                                                            juce::NormalisableRange<float> { 0.0f, 200.0f }, 100.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "q_mode", 1 }, "Mode",
                                                            juce::NormalisableRange<float> { 0.0f, 2.0f }, 0.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "q_amount", 1 }, "Amount",
                                                            juce::NormalisableRange<float> { 0.0f, 100.0f }, 0.0f));
    });
    PhaserFlanger many, most;
    qfn::dsp::bindPhaserFlanger (many, other.getState(), "q_");
    qfn::dsp::bindPhaserFlanger (most, other.getState(), "q_");
    many.prepare ({ phaserFlangerFs, 4096, 2 });
    most.prepare ({ phaserFlangerFs, 4096, 2 });

    auto a = qfn::test::impulse (4096), b = a;
    many.process (a);            // 100 notches asked for
    other.set ("q_notches", 42.0f);
    most.process (b);            // the layout's largest
    EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (0), b.getReadPointer (0), 4096), -1);
}

TEST_F (PhaserFlangerTest, StaticSecondOrderStagesFollowSpreadChangesAndTheEndOfModulation)
{
    set ("mode", (float) phaser);
    set ("stageOrder", 1.0f);
    set ("stageQ", 3.0f);

    // Each scenario runs blocks of silence (the stage states stay at zero) through a sequence of
    // (spread, amount) settings, then compares an impulse with a module that starts at the last one.
    const std::vector<std::pair<const char*, std::vector<std::pair<float, float>>>> scenarios {
        { "spread changed", { { 0.0f, 0.0f }, { 60.0f, 0.0f } } },
        { "modulation ended", { { 60.0f, 0.0f }, { 60.0f, 100.0f }, { 60.0f, 0.0f } } }
    };

    for (const auto& [name, steps] : scenarios)
    {
        module.reset();
        for (const auto& [spread, amount] : steps)
        {
            set ("spread", spread);
            set ("amount", amount);
            juce::AudioBuffer<float> silence (2, 1024);
            silence.clear();
            run (silence);
        }

        PhaserFlanger fresh;
        qfn::dsp::bindPhaserFlanger (fresh, harness.getState(), "p_");
        fresh.prepare ({ phaserFlangerFs, (juce::uint32) phaserFlangerBlockSize, 2 });

        auto changed = qfn::test::impulse (2048), reference = changed;
        run (changed);
        runModule (fresh, reference);
        EXPECT_EQ (qfn::test::firstDifference (changed.getReadPointer (0), reference.getReadPointer (0), 2048), -1) << name;
    }
}

namespace
{
struct SweepCase
{
    const char* name;
    int mode;
    float timeMs, amountPercent, phaseDeg;
    double baseSamples, depthSamples;
};

class PhaserFlangerSweep : public PhaserFlangerTest, public ::testing::WithParamInterface<SweepCase> {};
} // namespace

TEST_P (PhaserFlangerSweep, DelayFollowsTheTriangleWithTheRightChannelOffset)
{
    const auto c = GetParam();
    set ("mode", (float) c.mode);
    set (c.mode == doubler ? "doublerTime" : "flangerTime", c.timeMs);
    set ("amount", c.amountPercent);
    set ("modPhaseDeg", c.phaseDeg);
    set ("modFreq", 10.0f);
    set ("dryWet", 100.0f);

    constexpr int length = 19200;
    constexpr float slope = 1.0e-4f;
    auto buffer = straightLine (length, slope);
    run (buffer);

    const auto increment = 10.0 / phaserFlangerFs;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto startPhase = ch == 0 ? 0.0 : c.phaseDeg / 360.0;
        for (int n = 9000; n < length; ++n) // the line holds more than the longest delay by now
        {
            const auto l = triangleAt (startPhase + n * increment);
            const auto expected = std::max (1.0, c.mode == doubler ? c.baseSamples + l * c.depthSamples
                                                                   : c.baseSamples - (l + 1.0) * c.depthSamples / 2.0);
            if (expected > 1.0 && expected < 2.5)
                continue; // between 1 and 2 samples the read substitutes the newest sample for a future one
            const auto x = slope * (float) (n + 1);
            const auto measured = (x - (2.0f * buffer.getSample (ch, n) - x)) / slope;
            ASSERT_NEAR (measured, expected, 0.05) << "channel " << ch << " sample " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, PhaserFlangerSweep, ::testing::Values (
    // Flanger 2.5 ms at 75 %: 3 ms of depth, so the sweep from -0.5 ms is held at 1 sample up to 2.5 ms.
    SweepCase { "FlangerHeldAtOneSample", flanger, 2.5f, 75.0f, 90.0f, 120.0, 144.0 },
    // Doubler 150 ms at 100 %: 130 .. 170 ms, inside the 340 ms line.
    SweepCase { "DoublerSwingsBothWays", doubler, 150.0f, 100.0f, 180.0f, 7200.0, 960.0 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (PhaserFlangerTest, FullyWetFlangerAveragesDelayedAndInputAndInvertNegatesIt)
{
    for (const auto invert : { false, true })
    {
        set ("amount", 0.0f);
        set ("flangerTime", 2.5f); // 120 samples
        set ("invertWet", invert ? 1.0f : 0.0f);
        module.reset();
        auto buffer = qfn::test::impulse (256);
        run (buffer);
        // 2.5 ms x 48 in float misses 120 by an ulp or so: the Hermite read leaks ~4e-6 next door
        const auto sign = invert ? -1.0f : 1.0f;
        EXPECT_NEAR (buffer.getSample (0, 0), sign * 0.5f, 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 120), sign * 0.5f, 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 119), 0.0f, 1.0e-5f);
    }
}

namespace
{
struct SaturationCase
{
    const char* name;
    int mode, stageOrder;
    float warmthPercent, input;
    double expected;
};

class PhaserFlangerSaturation : public PhaserFlangerTest, public ::testing::WithParamInterface<SaturationCase> {};
} // namespace

TEST_P (PhaserFlangerSaturation, SettledOutputOfAConstantInput)
{
    const auto c = GetParam();
    set ("mode", (float) c.mode);
    set ("stageOrder", (float) (c.stageOrder - 1));
    set ("warmth", c.warmthPercent);
    set ("amount", 0.0f);
    juce::AudioBuffer<float> buffer (2, 9600);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), c.input, 9600);
    run (buffer);
    EXPECT_NEAR (buffer.getSample (0, 9599), c.expected, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Table, PhaserFlangerSaturation, ::testing::Values (
    // All-pass stages and the delay pass DC at unity, so the averaged signal is the input itself.
    SaturationCase { "FlangerIsClean",               flanger, 1, 0.0f,   0.8f, 0.8 },
    SaturationCase { "WarmthDrivesTanhWithoutMakeUp", flanger, 1, 100.0f, 0.8f, std::tanh (2.0 * 0.8) },
    SaturationCase { "FirstOrderPhaserIsClean",      phaser,  1, 0.0f,   3.0f, 3.0 },
    SaturationCase { "SecondOrderSaturatesItsWet",   phaser,  2, 0.0f,   3.0f, (std::tanh (3.0) + 3.0) / 2.0 },
    SaturationCase { "SecondOrderWithWarmth",        phaser,  2, 50.0f,  3.0f, std::tanh (1.5 * (std::tanh (3.0) + 3.0) / 2.0) }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (PhaserFlangerTest, SafeBassKeepsTheLowsOutOfTheEffect)
{
    // An inverted, fully wet flanger turns a 40 Hz sine (nearly) upside down; with the split at
    // 3 kHz the lows bypass it and come back as they went in.
    set ("amount", 0.0f);
    set ("invertWet", 1.0f);
    const auto input = qfn::test::sine (40.0, phaserFlangerFs, 24000);
    const auto inputDb = qfn::test::rmsDb (input, 0, 12000);

    auto errorAgainstInput = [&] (float safeBassHz)
    {
        set ("safeBassFreq", safeBassHz);
        module.reset();
        auto buffer = input;
        run (buffer);
        buffer.addFrom (0, 0, input, 0, 0, 24000, -1.0f);
        return qfn::test::rmsDb (buffer, 0, 12000) - inputDb;
    };

    EXPECT_GT (errorAgainstInput (4.9f), 5.0);  // below 5 Hz: no split, the sine is inverted
    EXPECT_LT (errorAgainstInput (3000.0f), -30.0);
}

TEST_F (PhaserFlangerTest, RightOscillatorJumpsWhenTheOffsetMovesAndTheLeftKeepsRunning)
{
    set ("amount", 100.0f);
    set ("modFreq", 10.0f);
    auto reference = straightLine (4800, 1.0e-3f), moved = reference;

    run (reference);
    module.reset(); // both oscillators back at phase 0; the offset of 0 is already applied
    juce::AudioBuffer<float> first (moved.getArrayOfWritePointers(), 2, 0, 2400), second (moved.getArrayOfWritePointers(), 2, 2400, 2400);
    run (first);            // both oscillators reach phase 0.5 here
    set ("modPhaseDeg", 90.0f); // the right one jumps back to 0.25
    run (second);

    EXPECT_EQ (qfn::test::firstDifference (reference.getReadPointer (0), moved.getReadPointer (0), 4800), -1);
    EXPECT_EQ (qfn::test::firstDifference (reference.getReadPointer (1), moved.getReadPointer (1), 4800), 2400);
}

TEST_F (PhaserFlangerTest, ExtremeSecondOrderSweepStaysFinite)
{
    prepare (44100.0);
    set ("mode", (float) phaser);
    set ("stageOrder", 1.0f);
    set ("centerFreq", 15000.0f);
    set ("spread", 100.0f);
    set ("amount", 100.0f);
    set ("notches", 42.0f);
    set ("stageQ", 15.0f);
    set ("feedback", 100.0f);
    set ("modFreq", 20.0f);
    auto buffer = qfn::test::noise (8192, 2, 29);
    run (buffer);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_LT (qfn::test::peak (buffer), 2.0f); // tanh bounds the wet; the average adds at most the input
}

TEST_F (PhaserFlangerTest, MonoBufferMatchesTheLeftOfAStereoCopyAndExtraChannelsAreUntouched)
{
    set ("mode", (float) phaser);
    set ("feedback", 50.0f);
    set ("safeBassFreq", 150.0f);
    set ("modFreq", 2.0f);
    const auto source = qfn::test::noise (4096, 1, 37);

    juce::AudioBuffer<float> mono (source), threeChannels (3, 4096);
    for (int ch = 0; ch < 3; ++ch)
        threeChannels.copyFrom (ch, 0, source, 0, 0, 4096);
    run (mono);

    PhaserFlanger fresh;
    qfn::dsp::bindPhaserFlanger (fresh, harness.getState(), "p_");
    fresh.prepare ({ phaserFlangerFs, (juce::uint32) phaserFlangerBlockSize, 2 });
    runModule (fresh, threeChannels);

    EXPECT_EQ (qfn::test::firstDifference (mono.getReadPointer (0), threeChannels.getReadPointer (0), 4096), -1);
    EXPECT_EQ (qfn::test::firstDifference (source.getReadPointer (0), threeChannels.getReadPointer (2), 4096), -1);
}

TEST_F (PhaserFlangerTest, ResetGivesTheSameOutputTwice)
{
    for (const auto mode : { phaser, doubler })
    {
        set ("mode", (float) mode);
        set ("feedback", 60.0f);
        set ("safeBassFreq", 100.0f);
        set ("modFreq", 4.0f);
        const auto input = qfn::test::noise (6000, 2, 43);
        auto first = input, second = input;
        module.reset();
        run (first);
        module.reset();
        run (second);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (qfn::test::firstDifference (first.getReadPointer (ch), second.getReadPointer (ch), 6000), -1) << "mode " << mode;
    }
}

TEST_F (PhaserFlangerTest, ProcessDoesNotAllocateAndKeepsTheSplitForBlocksLongerThanPrepared)
{
    set ("mode", (float) phaser);
    set ("stageOrder", 1.0f);
    set ("notches", 42.0f);
    set ("safeBassFreq", 200.0f);
    auto longBlock = qfn::test::noise (3 * phaserFlangerBlockSize + 5, 2, 47), sliced = longBlock;
    juce::AudioBuffer<float> empty (2, 0);

    qfn::test::AllocationGuard guard;
    module.process (longBlock);
    module.process (empty);
    EXPECT_EQ (guard.count(), 0u);

    // The same samples in prepared-size blocks give the same output: the split ran on every slice.
    module.reset();
    run (sliced);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (longBlock.getReadPointer (ch), sliced.getReadPointer (ch), longBlock.getNumSamples()), -1);
}
