#include <gtest/gtest.h>

#include "dsp/FreqShift.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"
#include "support/SoundFingerprint.h"

#include <cmath>
#include <vector>

using qfn::dsp::FreqShift;
namespace test = qfn::test;

namespace
{
constexpr double freqShiftFs = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr int settleSamples = 14400;  // 0.3 s: the slowest all-pass pole (0.9992) decays by ~100 dB
constexpr int measureSamples = 9600;  // 0.2 s analysed after settling
constexpr float inputAmplitude = 0.5f;

/** Amplitude of the component at frequencyHz in [start, start + length) of one channel, with a Hann
    window so that neighbouring components a few hundred hertz away do not leak into the reading. */
double toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double frequencyHz)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const auto w = twoPi * frequencyHz / freqShiftFs;
    for (int n = 0; n < length; ++n)
    {
        const auto window = 0.5 - 0.5 * std::cos (twoPi * n / (length - 1));
        const auto x = window * buffer.getSample (channel, start + n);
        re += x * std::cos (w * n);
        im -= x * std::sin (w * n);
        windowSum += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double toneDb (const juce::AudioBuffer<float>& buffer, double frequencyHz, int channel = 0)
{
    return 20.0 * std::log10 (toneAmplitude (buffer, channel, settleSamples, measureSamples, frequencyHz) / inputAmplitude);
}

void processInBlocks (FreqShift& shifter, juce::AudioBuffer<float>& buffer, int blockSize = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (blockSize, buffer.getNumSamples() - start));
        shifter.process (block);
    }
}

void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        EXPECT_EQ (test::firstDifference (a.getReadPointer (ch), b.getReadPointer (ch), a.getNumSamples()), -1)
            << "channel " << ch;
}

FreqShift preparedShifter (double rate = freqShiftFs)
{
    FreqShift shifter;
    shifter.prepare ({ rate, 512, 2 });
    return shifter;
}
} // namespace

namespace
{
//==================================================================================================
struct ShiftCase
{
    float control;
    bool useOverride;
    float overrideHz, crossoverHz;
    double inputHz, expectedShiftHz, expectedGainDb;
};

class FreqShiftTone : public ::testing::TestWithParam<ShiftCase>
{
};
} // namespace

TEST_P (FreqShiftTone, SineComesOutAtItsFrequencyPlusTheShift)
{
    const auto c = GetParam();
    auto shifter = preparedShifter();
    shifter.controlValue = c.control;
    shifter.useShiftHzOverride = c.useOverride;
    shifter.shiftHzOverride = c.overrideHz;
    shifter.crossoverHz = c.crossoverHz;

    auto buffer = test::sine (c.inputHz, freqShiftFs, settleSamples + measureSamples, 2, inputAmplitude);
    processInBlocks (shifter, buffer);

    const auto wantedHz = c.inputHz + c.expectedShiftHz;
    EXPECT_NEAR (toneDb (buffer, wantedHz), c.expectedGainDb, 0.02) << "at " << wantedHz << " Hz";
    EXPECT_LT (toneDb (buffer, c.inputHz - c.expectedShiftHz), -40.0) << "mirror sideband";
    EXPECT_LT (toneDb (buffer, c.inputHz), -40.0) << "unshifted residue";
    EXPECT_EQ (test::firstDifference (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getNumSamples()), -1);
}

INSTANTIATE_TEST_SUITE_P (Table, FreqShiftTone, ::testing::Values (
    //         control override  Hz      crossover input  shift       gain dB: -1 dB per +1000 Hz
    ShiftCase { 70.0f, true,   100.0f, 250.0f, 1000.0,  100.0,       -0.1 },
    ShiftCase { 20.0f, true,  -100.0f, 250.0f, 1000.0, -100.0,        0.1 },
    ShiftCase { 127.0f, false,   0.0f, 250.0f, 2000.0, 1000.0,       -1.0 },
    ShiftCase { 0.0f,  false,    0.0f, 250.0f, 3000.0, -1000.0,       1.0 },
    ShiftCase { 95.25f, false,   0.0f, 250.0f, 1000.0,  125.0,       -0.125 },  // g = 0.5: 1000 g^3
    ShiftCase { 32.0f, false,    0.0f, 500.0f, 2000.0, -122.0716,     0.1220716 })); // g = -63/127

TEST (FreqShift, DeadZoneLeavesTheBlockAndTheStateUntouched)
{
    const auto input = test::noise (1024, 2, 4);
    const auto signal = test::sine (1500.0, freqShiftFs, 2048);

    // Reference: the first active block right after preparation.
    auto fresh = preparedShifter();
    fresh.controlValue = 100.0f;
    auto expected = signal;
    processInBlocks (fresh, expected);

    for (const auto deadControl : { -1.0f, 63.5f, 64.0f, 64.49f })
    {
        auto shifter = preparedShifter();
        shifter.controlValue = deadControl;
        shifter.useShiftHzOverride = true; // the dead zone wins over an override
        shifter.shiftHzOverride = 300.0f;
        auto buffer = input;
        processInBlocks (shifter, buffer);
        expectIdentical (buffer, input);

        // Nothing advanced while in the dead zone: the next active block starts as after prepare.
        shifter.controlValue = 100.0f;
        shifter.useShiftHzOverride = false;
        auto after = signal;
        processInBlocks (shifter, after);
        expectIdentical (after, expected);
    }

    auto outside = preparedShifter();
    outside.controlValue = 63.49f;
    auto buffer = input;
    outside.process (buffer);
    EXPECT_NE (test::firstDifference (buffer.getReadPointer (0), input.getReadPointer (0), 1024), -1);
}

TEST (FreqShift, ControlOutsideDeadZoneKeepsTheSideAndNeverLandsInTheZone)
{
    struct Case { float position, control; };
    const Case cases[] { { 64.0f, 64.5f }, { 64.49f, 64.5f }, { 64.5f, 64.5f }, { 100.0f, 100.0f },
                         { 63.99f, 63.49f }, { 63.5f, 63.49f }, { 63.49f, 63.49f }, { 63.4f, 63.4f }, { 0.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (FreqShift::controlOutsideDeadZone (c.position), c.control) << c.position;

    for (int thousandths = 62000; thousandths <= 66000; ++thousandths)
    {
        const auto control = FreqShift::controlOutsideDeadZone ((float) thousandths / 1000.0f);
        ASSERT_FALSE (control >= FreqShift::deadZoneLow && control < FreqShift::deadZoneHigh) << thousandths;
    }
}

TEST (FreqShift, ZeroShiftPassesEveryBandAtUnityGainThroughTheAllPassPaths)
{
    for (const auto hz : { 60.0, 250.0, 1000.0, 6000.0, 17000.0, 18000.0, 20000.0 })
    {
        auto shifter = preparedShifter();
        shifter.controlValue = 64.5f; // just outside the dead zone
        shifter.useShiftHzOverride = true;
        shifter.shiftHzOverride = 0.0f;
        const auto input = test::sine (hz, freqShiftFs, settleSamples + measureSamples, 1, inputAmplitude);
        auto buffer = input;
        processInBlocks (shifter, buffer);
        EXPECT_NEAR (toneDb (buffer, hz), 0.0, 0.02) << hz << " Hz";
        EXPECT_NE (test::firstDifference (buffer.getReadPointer (0), input.getReadPointer (0), buffer.getNumSamples()), -1);
    }
}

TEST (FreqShift, OnlyTheBandAboveTheCrossoverMovesAndANewCrossoverActsAtOnce)
{
    auto shifter = preparedShifter();
    shifter.controlValue = 100.0f;
    shifter.useShiftHzOverride = true;
    shifter.shiftHzOverride = 100.0f;
    shifter.crossoverHz = 250.0f;

    // An eighth-order split passes (f / fc)^8 / (1 + (f / fc)^8) of a tone into the upper band:
    // -79 dB at 0.32 fc, -0.001 dB at 3.2 fc.
    auto low = test::sine (80.0, freqShiftFs, settleSamples + measureSamples, 1, inputAmplitude);
    processInBlocks (shifter, low);
    EXPECT_NEAR (toneDb (low, 80.0), 0.0, 0.02);
    EXPECT_LT (toneDb (low, 180.0), -70.0);

    auto before = test::sine (800.0, freqShiftFs, settleSamples + measureSamples, 1, inputAmplitude);
    processInBlocks (shifter, before);
    EXPECT_NEAR (toneDb (before, 900.0), -0.1, 0.02);

    shifter.crossoverHz = 2500.0f; // 800 Hz now lies in the low band
    auto after = test::sine (800.0, freqShiftFs, settleSamples + measureSamples, 1, inputAmplitude);
    processInBlocks (shifter, after);
    EXPECT_NEAR (toneDb (after, 800.0), 0.0, 0.02);
    EXPECT_LT (toneDb (after, 900.0), -70.0);
}

TEST (FreqShift, ShiftGlidesLinearlyOverTenMilliseconds)
{
    // During silence every filter stays at zero and only the oscillator and the two ramps move. A
    // linear glide from 0 to s over L = floor (0.01 fs) samples advances the phase by
    // 2 pi s (L + 1) / 2 / fs, then 2 pi s / fs per sample; a shifter that starts from that phase
    // with its ramps settled must then produce the same output.
    constexpr float shiftHz = 100.0f;
    for (const auto rate : { 48000.0, 44100.0 })
    {
        const auto rampLength = (int) std::floor (0.01 * rate);
        const auto gliding = [&] (FreqShift& s)
        {
            s.controlValue = 100.0f;
            s.useShiftHzOverride = true;
            s.shiftHzOverride = shiftHz;
        };

        auto measured = preparedShifter (rate);
        gliding (measured);
        auto quiet = qfn::test::silence (rampLength);
        measured.process (quiet); // exactly the ramp: both ramps must have landed by its end

        auto reference = preparedShifter (rate);
        gliding (reference);
        auto longQuiet = qfn::test::silence (3 * rampLength);
        reference.process (longQuiet);
        reference.phaseResetRequested = true;
        reference.resetPhase = std::fmod (twoPi * shiftHz * (rampLength + 1) * 0.5 / rate, twoPi);

        auto a = test::sine (1000.0, rate, 2400);
        auto b = a;
        measured.process (a);
        reference.process (b);
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_NEAR (a.getSample (0, n), b.getSample (0, n), 1.0e-5f) << rate << " Hz, sample " << n;
    }
}

TEST (FreqShift, RequestedPhaseIsRestoredAtEveryBlock)
{
    // Two histories of different length; with the request on, the next block starts both at the
    // same phase, and everything else is equal after silence, so the outputs match bit for bit.
    const auto afterSilence = [] (int silentSamples, bool requestInLastBlock)
    {
        auto shifter = preparedShifter();
        shifter.controlValue = 40.0f;
        shifter.phaseResetRequested = true;
        shifter.resetPhase = 1.0;
        auto quiet = qfn::test::silence (silentSamples);
        shifter.process (quiet);
        shifter.phaseResetRequested = requestInLastBlock;
        auto signal = test::sine (2500.0, freqShiftFs, 1024);
        shifter.process (signal);
        return signal;
    };

    expectIdentical (afterSilence (700, true), afterSilence (1500, true));
    const auto freeRunning = afterSilence (700, false);
    EXPECT_NE (test::firstDifference (freeRunning.getReadPointer (0), afterSilence (1500, false).getReadPointer (0), 1024), -1);
}

TEST (FreqShift, ChannelsKeepSeparateStatesAndExtraChannelsAreUntouched)
{
    const auto configure = [] (FreqShift& s)
    {
        s.controlValue = 90.0f;
        s.crossoverHz = 300.0f;
    };
    const auto left = test::sine (1200.0, freqShiftFs, 4096, 1);

    auto mono = preparedShifter();
    configure (mono);
    auto monoBuffer = left;
    processInBlocks (mono, monoBuffer);

    // Left carries the same signal, right is silent, a third channel holds noise.
    auto multi = preparedShifter();
    configure (multi);
    auto three = qfn::test::silence (4096, 3);
    three.copyFrom (0, 0, left, 0, 0, 4096);
    const auto noise = test::noise (4096, 1, 8);
    three.copyFrom (2, 0, noise, 0, 0, 4096);
    processInBlocks (multi, three);

    EXPECT_EQ (test::firstDifference (three.getReadPointer (0), monoBuffer.getReadPointer (0), 4096), -1);
    EXPECT_EQ (three.getMagnitude (1, 0, 4096), 0.0f);
    EXPECT_EQ (test::firstDifference (three.getReadPointer (2), noise.getReadPointer (0), 4096), -1);
}

// The two channels run side by side in one pass; each must still come out bit for bit as the
// one-channel path gives it, across block sizes that do not divide into the pass's runs, through a
// glide of the shift, a requested oscillator phase, and a stretch of one-channel blocks after which
// the right oscillator lags the left.
TEST (FreqShift, StereoPassMatchesTheOneChannelPathBitForBit)
{
    const auto configure = [] (FreqShift& s, float control)
    {
        s.controlValue = control;
        s.crossoverHz = 400.0f;
        s.phaseResetRequested = control > 100.0f;
        s.resetPhase = 1.25;
    };

    auto stereo = test::noise (6000, 2, 19);
    stereo.addFrom (0, 0, test::drums (freqShiftFs, 6000, 1, 4, 0.5f), 0, 0, 6000);

    for (const auto blockSize : { 1, 31, 33, 100, 512 })
    {
        SCOPED_TRACE (blockSize);
        auto pair = preparedShifter();
        FreqShift leftOnly = preparedShifter(), rightOnly = preparedShifter();
        auto both = stereo;
        juce::AudioBuffer<float> left (1, 6000), right (1, 6000);
        left.copyFrom (0, 0, stereo, 0, 0, 6000);
        right.copyFrom (0, 0, stereo, 1, 0, 6000);

        for (int start = 0; start < 6000; start += blockSize)
        {
            const auto length = std::min (blockSize, 6000 - start);
            const auto control = start < 2000 ? 20.0f : (start < 4000 ? 110.0f : 70.0f); // glides at each change
            for (auto* s : { &pair, &leftOnly, &rightOnly })
                configure (*s, control);

            const auto leftAlone = start >= 4500 && start < 4800; // the right channel rests, untouched
            juce::AudioBuffer<float> pairBlock (both.getArrayOfWritePointers(), leftAlone ? 1 : 2, start, length);
            juce::AudioBuffer<float> leftBlock (left.getArrayOfWritePointers(), 1, start, length);
            juce::AudioBuffer<float> rightBlock (right.getArrayOfWritePointers(), 1, start, length);
            pair.process (pairBlock);
            leftOnly.process (leftBlock);
            if (! leftAlone)
                rightOnly.process (rightBlock);
        }

        EXPECT_EQ (test::firstDifference (both.getReadPointer (0), left.getReadPointer (0), 6000), -1);
        EXPECT_EQ (test::firstDifference (both.getReadPointer (1), right.getReadPointer (0), 6000), -1);
    }
}

TEST (FreqShift, RateZeroFallsBackToFortyEightKilohertz)
{
    auto atZero = preparedShifter (0.0);
    auto at48k = preparedShifter (48000.0);
    for (auto* s : { &atZero, &at48k })
        s->controlValue = 110.0f;

    auto a = test::noise (4096, 2, 12);
    auto b = a;
    processInBlocks (atZero, a);
    processInBlocks (at48k, b);
    expectIdentical (a, b);
}

TEST (FreqShift, LowRatesAndExtremeControlsStayFinite)
{
    // At 8 kHz both splits clamp to 0.49 fs; overrides beyond half the rate, a far-off reset phase.
    struct Case { double rate; float control, crossoverHz; bool useOverride; float overrideHz; double resetPhase; };
    for (const auto c : { Case { 8000.0, 127.0f, 5000.0f, false, 0.0f, 0.0 },
                          Case { 22050.0, 0.0f, 20000.0f, false, 0.0f, 0.0 },
                          Case { 8000.0, 100.0f, 250.0f, true, 50000.0f, 0.0 },
                          Case { 48000.0, 10.0f, 1.0f, true, -1.0e6f, -1.0e9 } })
    {
        auto shifter = preparedShifter (c.rate);
        shifter.controlValue = c.control;
        shifter.crossoverHz = c.crossoverHz;
        shifter.useShiftHzOverride = c.useOverride;
        shifter.shiftHzOverride = c.overrideHz;
        shifter.resetPhase = c.resetPhase;
        shifter.phaseResetRequested = c.resetPhase != 0.0;
        auto buffer = test::noise (8192, 2, 21, 0.9f);
        processInBlocks (shifter, buffer);
        EXPECT_TRUE (test::allFinite (buffer)) << c.rate << " Hz, shift " << c.overrideHz;
    }
}

TEST (FreqShift, ProcessDoesNotAllocate)
{
    auto shifter = preparedShifter();
    shifter.controlValue = 20.0f;
    shifter.crossoverHz = 700.0f; // first block designs the filters: that must not allocate either
    auto buffer = test::noise (512, 2, 2);
    test::AllocationGuard guard;
    shifter.process (buffer);
    EXPECT_EQ (guard.count(), 0u);
}

TEST (FreqShift, SoundMatchesTheFiguresOfTheReferenceBuildAtKeySettings)
{
    // Figures taken from the build that ran the channels one after the other; the tolerance, 1e-4 of
    // the RMS (-80 dB), is far below any audible change.
    struct PinCase
    {
        const char* name;
        float control, crossoverHz;
        qfn::test::SoundFingerprint expected;
    };
    const std::vector<PinCase> cases {
        { "full shift up", 127.0f, 250.0f,
          { { 0.298934952, 0.254924068 }, { 0.0445081993, 0.0842734162 } } },
        { "a little down, high crossover", 40.0f, 900.0f,
          { { 0.319200484, 0.277323824 }, { 0.402592482, 0.269666961 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FreqShift shifter;
        shifter.prepare ({ freqShiftFs, 512, 2 });
        shifter.controlValue = c.control;
        shifter.crossoverHz = c.crossoverHz;
        auto buffer = test::noise (12000, 2, 41, 0.5f);
        buffer.addFrom (0, 0, test::drums (freqShiftFs, 12000, 2, 13, 0.6f), 0, 0, 12000);
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, start, std::min (512, buffer.getNumSamples() - start));
            shifter.process (slice);
        }
        const auto actual = qfn::test::SoundFingerprint::of (buffer);
        EXPECT_TRUE (actual.matches (c.expected, 1.0e-4)) << "actual " << actual << ", expected " << c.expected;
    }
}
