/*
 * Checks a state-variable filter against closed-form references and against itself. Each helper
 * builds a filter by calling the setters before prepare, then drives a copy with a unit impulse,
 * either sample by sample or as one block, so that magnitudes can be read at chosen probe
 * frequencies. Noise runs compare the block path, the per-sample path and the parameter ramps bit
 * for bit; firstDifference returns -1 when two runs agree. Several tests read or set the
 * integrator states ic1eq and ic2eq and rampSeconds directly, so they can pin the filter's state
 * exactly.
 */
#include <gtest/gtest.h>

#include "processor/StateVariableFilter.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::StateVariableFilter;

using qfn::test::firstDifference;
using qfn::test::magnitudeDbAt;

namespace
{
constexpr double stateVariableFilterFs = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

// Mono noise from the shared signal helper, copied into a vector. The seed defaults to 3, so calls
// with the same arguments give the same samples and separate runs can be compared exactly.
std::vector<float> noiseSamples (int numSamples, std::uint32_t seed = 3)
{
    const auto buffer = qfn::test::noise (numSamples, 1, seed);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
}

// The filter is taken by value, so the response starts from the caller's current state, including
// any ramp in progress, and leaves the caller's filter untouched. The impulse is processed in
// place; blockPath picks processBlock over the per-sample loop.
std::vector<float> impulseResponse (StateVariableFilter filter, int length, bool blockPath)
{
    std::vector<float> h ((size_t) length, 0.0f);
    h[0] = 1.0f;
    if (blockPath)
        filter.processBlock (h.data(), length);
    else
        for (auto& x : h)
            x = filter.processSample (x);
    return h;
}

// Mode, frequency, Q and gain are set before prepare, so the returned filter is designed at these
// settings for the given rate. The ramp tests then change settings on these filters with later
// setter calls.
StateVariableFilter makeFilter (int mode, float frequencyHz, float q, float gainDb, double rate = stateVariableFilterFs)
{
    StateVariableFilter filter;
    filter.setMode (mode);
    filter.setFrequencyAndQ (frequencyHz, q);
    filter.setGainDb (gainDb);
    filter.prepare (rate);
    return filter;
}
} // namespace

TEST (StateVariableFilter, DefaultsAt48kAreTheBilinearButterworthLowPass)
{
    StateVariableFilter filter;
    filter.prepare (stateVariableFilterFs);

    // Reference: the bilinear-transform Butterworth low-pass prewarped to 1 kHz, run in double.
    const auto K = std::tan (pi * 1000.0 / stateVariableFilterFs), Q = 1.0 / std::sqrt (2.0);
    // Every coefficient is divided by the a0 term 1 + K/Q + K^2. Worked at 1 kHz: K = tan(pi/48) ≈
    // 0.06554 and K/Q ≈ 0.09269, so a0 ≈ 1.09699 and b0 ≈ 0.0042959 / 1.09699 ≈ 0.003916.
    const auto norm = 1.0 / (1.0 + K / Q + K * K);
    const auto b0 = K * K * norm, b1 = 2.0 * b0, b2 = b0;
    const auto fb1 = 2.0 * (K * K - 1.0) * norm, fb2 = (1.0 - K / Q + K * K) * norm;

    constexpr int length = 4096;
    const auto perSample = impulseResponse (filter, length, false);
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const auto x = n == 0 ? 1.0 : 0.0;
        const auto y = b0 * x + b1 * x1 + b2 * x2 - fb1 * y1 - fb2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        ASSERT_NEAR (perSample[(size_t) n], y, 1.0e-6) << "sample " << n; // float rounding of a unit impulse
    }

    // At the cutoff, -3.0103 dB is 10 log10(1/2), the half-power point. At DC the gain is 0 dB
    // because b0 + b1 + b2 = 4K^2 norm, which equals 1 + fb1 + fb2.
    EXPECT_NEAR (magnitudeDbAt (perSample.data(), length, 1000.0, stateVariableFilterFs), -3.0103, 0.001);
    EXPECT_NEAR (magnitudeDbAt (perSample.data(), length, 0.0, stateVariableFilterFs), 0.0, 0.001);

    // A second copy of the same freshly prepared filter, run through processBlock, must match the
    // per-sample response in every sample.
    const auto block = impulseResponse (filter, length, true);
    EXPECT_EQ (firstDifference (perSample.data(), block.data(), length), -1);
}

TEST (StateVariableFilter, RateNotAboveZeroFallsBackTo44100)
{
    for (const auto rate : { 0.0, -48000.0 })
    {
        StateVariableFilter filter;
        filter.prepare (rate);
        // The expected ramp of 220 steps is floor(0.005 * 44100) = floor(220.5), the same 5 ms
        // rule that gives 240 steps at 48 kHz further down.
        EXPECT_EQ (filter.getSampleRate(), 44100.0);
        EXPECT_EQ (filter.getRampLengthInSteps(), 220);
    }
}

namespace
{
// One probe of one filter design: the design parameters, the frequency at which the impulse
// response is measured, and the expected level in dB with its tolerance.
struct ResponseCase
{
    int mode;
    float frequencyHz, q, gainDb;
    double probeHz, expectedDb, toleranceDb;
};
} // namespace

TEST (StateVariableFilter, ResponsesHaveTheirGainsAtTheDefiningFrequencies)
{
    const auto nyquist = stateVariableFilterFs / 2.0;
    const auto a2Db = 6.0; // A^2 names the dB value: +6 dB shelf and bell
    // Shelves reach their full +6 dB at their far end and stay at 0 dB at the other; the bell
    // peaks at its centre and is flat at both ends. The band-pass has a gain of Q at its centre,
    // here 20 log10(4) ≈ 12.04 dB, while its unity variant stays at 0 dB. The all-pass keeps 0 dB
    // at any probe.
    const std::vector<ResponseCase> cases {
        //  mode                               f       q      dB    probe    expected   tol
        { StateVariableFilter::lowShelf,  1000.0f, 0.7071f, 6.0f,    0.0,      a2Db, 0.001 },
        { StateVariableFilter::lowShelf,  1000.0f, 0.7071f, 6.0f, nyquist,      0.0, 0.001 },
        { StateVariableFilter::highShelf, 1000.0f, 0.7071f, 6.0f,    0.0,       0.0, 0.001 },
        { StateVariableFilter::highShelf, 1000.0f, 0.7071f, 6.0f, nyquist,     a2Db, 0.001 },
        { StateVariableFilter::bell,      1000.0f, 2.0f,    6.0f, 1000.0,      a2Db, 0.001 },
        { StateVariableFilter::bell,      1000.0f, 2.0f,    6.0f,    0.0,       0.0, 0.001 },
        { StateVariableFilter::bell,      1000.0f, 2.0f,    6.0f, nyquist,      0.0, 0.001 },
        { StateVariableFilter::highPass,  1000.0f, 0.7071068f, 0.0f, 1000.0, -3.0103, 0.001 },
        { StateVariableFilter::highPass,  1000.0f, 0.7071068f, 0.0f, nyquist,   0.0, 0.001 },
        { StateVariableFilter::bandPass,  1000.0f, 4.0f,    0.0f, 1000.0,  20.0 * std::log10 (4.0), 0.001 },
        { StateVariableFilter::bandPassUnity, 1000.0f, 4.0f, 0.0f, 1000.0,      0.0, 0.001 },
        { StateVariableFilter::allPass,   1000.0f, 0.7071f, 0.0f,  300.0,       0.0, 0.001 },
        { StateVariableFilter::allPass,   1000.0f, 0.7071f, 0.0f, 9000.0,       0.0, 0.001 },
        { StateVariableFilter::peak,      1000.0f, 0.7071f, 0.0f,    0.0,       0.0, 0.001 }, // 2 low - x: +1 at DC
        { StateVariableFilter::peak,      1000.0f, 0.7071f, 0.0f, nyquist,      0.0, 0.001 }, // -x at Nyquist
    };

    constexpr int length = 16384;
    for (const auto& c : cases)
    {
        const auto filter = makeFilter (c.mode, c.frequencyHz, c.q, c.gainDb);
        const auto h = impulseResponse (filter, length, false);
        EXPECT_NEAR (magnitudeDbAt (h.data(), length, c.probeHz, stateVariableFilterFs), c.expectedDb, c.toleranceDb)
            << "mode " << c.mode << ", probe " << c.probeHz << " Hz";
    }

    // At Q 1 the notch must fall below -80 dB at its centre while still passing DC at 0 dB.
    const auto notch = impulseResponse (makeFilter (StateVariableFilter::notch, 1000.0f, 1.0f, 0.0f), length, false);
    EXPECT_LT (magnitudeDbAt (notch.data(), length, 1000.0, stateVariableFilterFs), -80.0);
    EXPECT_NEAR (magnitudeDbAt (notch.data(), length, 0.0, stateVariableFilterFs), 0.0, 0.001);
}

TEST (StateVariableFilter, EveryModeHasBitIdenticalBlockAndSampleLoops)
{
    const auto input = noiseSamples (1000);
    // b is a copy of a, so both paths start from identical coefficients and states. Afterwards the
    // integrator states must match as well as the outputs.
    for (int mode = 0; mode <= 10; ++mode) // 10 is out of range: it must behave as the low-pass
    {
        auto a = makeFilter (mode, 2500.0f, 1.3f, -4.5f), b = a;
        auto block = input, single = input;
        a.processBlock (block.data(), (int) block.size());
        for (auto& x : single)
            x = b.processSample (x);
        EXPECT_EQ (firstDifference (block.data(), single.data(), (int) input.size()), -1) << "mode " << mode;
        EXPECT_EQ (a.ic1eq, b.ic1eq);
        EXPECT_EQ (a.ic2eq, b.ic2eq);

        if (mode == 10)
        {
            auto lowPass = makeFilter (StateVariableFilter::lowPass, 2500.0f, 1.3f, -4.5f);
            auto reference = input;
            lowPass.processBlock (reference.data(), (int) reference.size());
            // The out-of-range mode 10 must produce exactly what an explicit low-pass with the
            // same settings produces.
            EXPECT_EQ (firstDifference (block.data(), reference.data(), (int) input.size()), -1);
        }
    }
}

TEST (StateVariableFilter, TinyQGivesDampingTenThousand)
{
    // The expected values fit k = 1/q. A q of 0.5 gives 2 and a q of 0.0001 gives 10000, and a q
    // of zero or below also yields 10000.
    for (const auto q : { 0.0001f, 0.0f, -1.0f })
        EXPECT_EQ (makeFilter (0, 1000.0f, q, 0.0f).getK(), 10000.0f) << "q " << q;
    EXPECT_FLOAT_EQ (makeFilter (0, 1000.0f, 0.5f, 0.0f).getK(), 2.0f);
}

TEST (StateVariableFilter, FrequencyChangeRampsOverFloorOfFiveMillisecondsAndBlockPathMatches)
{
    const auto input = noiseSamples (600);
    auto blockwise = makeFilter (StateVariableFilter::bell, 1000.0f, 1.0f, 9.0f);
    auto single = blockwise;
    auto repeated = blockwise;
    // The three filters are copies of one design, so they start from the same state and the same
    // pending ramp length.
    ASSERT_EQ (blockwise.getRampLengthInSteps(), 240); // floor (0.005 * 48000)

    for (auto* f : { &blockwise, &single, &repeated })
        f->setFrequencyAndQ (3000.0f, 2.0f);

    // The ramp lasts exactly 240 samples: isSmoothing stays true before each of them and becomes
    // false after the last one.
    for (int n = 0; n < 240; ++n)
    {
        ASSERT_TRUE (single.isSmoothing()) << "sample " << n;
        single.processSample (input[(size_t) n]);
    }
    EXPECT_FALSE (single.isSmoothing());

    // Reference run, per sample from the same start.
    auto reference = makeFilter (StateVariableFilter::bell, 1000.0f, 1.0f, 9.0f);
    reference.setFrequencyAndQ (3000.0f, 2.0f);
    auto expected = input;
    for (auto& x : expected)
        x = reference.processSample (x);

    // Odd block sizes so the ramp ends inside a block; each block is processed with processBlock.
    auto actual = input;
    // Blocks of 37 samples: 240 = 6 * 37 + 18, so the ramp ends 18 samples into the seventh block,
    // and the block loop must cross that point exactly as the per-sample reference does.
    for (int start = 0; start < (int) actual.size(); start += 37)
        blockwise.processBlock (actual.data() + start, std::min (37, (int) actual.size() - start));
    EXPECT_EQ (firstDifference (actual.data(), expected.data(), (int) input.size()), -1);

    // The same setter call again mid-ramp leaves the ramp where it is.
    auto again = input;
    for (int n = 0; n < (int) again.size(); ++n)
    {
        // Repeating the identical setter call at sample 100 must not restart or move the ramp; the
        // output still matches the uninterrupted reference.
        if (n == 100)
            repeated.setFrequencyAndQ (3000.0f, 2.0f);
        again[(size_t) n] = repeated.processSample (again[(size_t) n]);
    }
    EXPECT_EQ (firstDifference (again.data(), expected.data(), (int) input.size()), -1);
}

TEST (StateVariableFilter, SameModeChangesNothingAndShelfSwitchRampsG)
{
    auto filter = makeFilter (StateVariableFilter::lowPass, 1000.0f, 0.7071068f, 6.0f);
    filter.setMode (StateVariableFilter::lowPass);
    EXPECT_FALSE (filter.isSmoothing());

    const auto gBase = StateVariableFilter::warpedFrequency (1000.0f, stateVariableFilterFs);
    EXPECT_EQ (filter.getG(), gBase);

    filter.setMode (StateVariableFilter::lowShelf);
    // Switching to a shelf changes g, which starts a ramp. The shelf's amplitude A satisfies A^2 =
    // 10^(6/20) = 10^0.3 for the 6 dB gain, and the shelf's g is the warped frequency divided by
    // sqrt(A).
    EXPECT_TRUE (filter.isSmoothing());
    const auto amplitude = filter.getGain();
    EXPECT_FLOAT_EQ (amplitude * amplitude, std::pow (10.0f, 0.3f));
    EXPECT_EQ (filter.getG(), 1.0f / std::sqrt (amplitude) * gBase);
}

TEST (StateVariableFilter, PrepareKeepsTheIntegratorStates)
{
    auto filter = makeFilter (StateVariableFilter::bandPass, 500.0f, 8.0f, 0.0f);
    filter.processSample (1.0f);
    for (int n = 0; n < 50; ++n)
        filter.processSample (0.0f);
    const auto s1 = filter.ic1eq, s2 = filter.ic2eq;
    // Re-preparing at another rate redesigns the coefficients but keeps the band-pass's ringing
    // states. Only clearState silences the filter.
    filter.prepare (96000.0);
    EXPECT_EQ (filter.ic1eq, s1);
    EXPECT_EQ (filter.ic2eq, s2);
    EXPECT_NE (filter.processSample (0.0f), 0.0f); // still ringing

    filter.clearState();
    EXPECT_EQ (filter.processSample (0.0f), 0.0f);
}

TEST (StateVariableFilter, WithoutRampsEveryChangeAppliesFromTheNextSample)
{
    const auto input = noiseSamples (200);
    for (const bool blockPath : { false, true })
    {
        StateVariableFilter filter;
        // rampSeconds is set before prepare so that prepare derives zero ramp steps from it. Every
        // later setter change then takes effect from the next sample on both paths.
        filter.rampSeconds = 0.0;
        filter.setMode (StateVariableFilter::highShelf);
        filter.prepare (stateVariableFilterFs);
        auto head = input;
        filter.processBlock (head.data(), 100);

        filter.setFrequencyAndQ (4000.0f, 3.0f);
        filter.setGainDb (-7.0f);
        EXPECT_FALSE (filter.isSmoothing());

        // Reference: a filter designed at the new settings from the start, with the same states.
        auto reference = makeFilter (StateVariableFilter::highShelf, 4000.0f, 3.0f, -7.0f);
        // The reference starts from the live filter's states, so any difference in the output can
        // come only from the coefficients.
        reference.ic1eq = filter.ic1eq;
        reference.ic2eq = filter.ic2eq;
        std::vector<float> actual (input.begin() + 100, input.end()), expected = actual;
        reference.processModeBlock (expected.data(), 100);
        if (blockPath)
            filter.processBlock (actual.data(), 100);
        else
            for (auto& x : actual)
                x = filter.processSample (x);
        EXPECT_EQ (firstDifference (actual.data(), expected.data(), 100), -1) << "block path " << blockPath;
    }
}

TEST (StateVariableFilter, DesignFrequencyIsLimitedBelowNyquist)
{
    const auto rate = 22050.0; // the equaliser paths pass up to 20 kHz whatever the rate
    // The design frequency is limited to 0.49 times the rate, which is 10804.5 Hz at 22050 Hz, so
    // 20 kHz designs the same filter as that limit. Negative and NaN frequencies give 0.
    EXPECT_EQ (StateVariableFilter::warpedFrequency (20000.0f, rate),
               StateVariableFilter::warpedFrequency ((float) (0.49 * rate), rate));
    EXPECT_EQ (StateVariableFilter::warpedFrequency (-5.0f, rate), 0.0f);
    EXPECT_EQ (StateVariableFilter::warpedFrequency (std::nanf (""), rate), 0.0f);

    // Every mode, 0 to 9, designed at that limit with +12 dB of gain, must keep 4096 samples of
    // noise finite.
    for (int mode = 0; mode <= 9; ++mode)
    {
        auto filter = makeFilter (mode, 20000.0f, 0.7071f, 12.0f, rate);
        auto samples = noiseSamples (4096);
        filter.processBlock (samples.data(), (int) samples.size());
        for (const auto x : samples)
            ASSERT_TRUE (std::isfinite (x)) << "mode " << mode;
    }
}
