/*
 * Tests FilterBank, the high-pass and low-pass edge stage, by running impulses or noise through it
 * or by reading its StateVariableFilter sections directly. Each edge is either a cascade of
 * sections per channel or a single shelf, chosen by a slope index. The helpers keep the settings
 * in EdgeSettings and pass them through run in the argument order process expects. The tests cover
 * transparency at the range ends, Butterworth magnitudes, scaling by resonance, shelf gains, which
 * section states are cleared on a slope change, the channel limit, stability at low sample rates,
 * and rounding of the slope index.
 */
#include <gtest/gtest.h>

#include "processor/FilterBank.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>

using qfn::FilterBank;
using qfn::StateVariableFilter;

using qfn::test::firstDifference;
using qfn::test::magnitudeDbAt;

namespace
{
constexpr double filterBankFs = 48000.0;
// Q of a single second-order Butterworth section, 1/sqrt(2).
constexpr float butterworthQ = 0.70710677f;

struct EdgeSettings
{
    // The defaults put both edges in shelf mode at 0 dB gain.
    float highPassHz = 80.0f, lowPassHz = 5000.0f;
    int highPassSlope = FilterBank::slopeShelf, lowPassSlope = FilterBank::slopeShelf;
    float highPassResonance = butterworthQ, highPassShelfDb = 0.0f;
    float lowPassResonance = butterworthQ, lowPassShelfDb = 0.0f;
};

void run (FilterBank& bank, juce::AudioBuffer<float>& buffer, const EdgeSettings& s)
{
    bank.process (buffer, s.highPassHz, s.lowPassHz, s.highPassSlope, s.lowPassSlope, s.highPassResonance,
                  s.highPassShelfDb, s.lowPassResonance, s.lowPassShelfDb);
}

// Impulse response after a silent block that lets the coefficient ramps settle.
juce::AudioBuffer<float> settledImpulseResponse (const EdgeSettings& s, int length = 16384)
{
    FilterBank bank;
    bank.prepare (filterBankFs);
    // The filter states stay at zero on silent input while the coefficient ramps finish, so the
    // impulse response that follows belongs to the settled filter alone.
    juce::AudioBuffer<float> silence (1, 512);
    silence.clear();
    run (bank, silence, s);
    auto response = qfn::test::impulse (length, 1);
    run (bank, response, s);
    return response;
}

// Magnitude of the bilinear-transform Butterworth edge of the given order, in dB.
double butterworthDb (bool highPass, int order, double cutoffHz, double probeHz)
{
    // Bilinear prewarping: ratio is tan(pi f / fs) / tan(pi fc / fs). At the cutoff the ratio is
    // 1, so every order gives -10 log10(2), about -3.0103 dB.
    const auto ratio = std::tan (juce::MathConstants<double>::pi * probeHz / filterBankFs)
                     / std::tan (juce::MathConstants<double>::pi * cutoffHz / filterBankFs);
    // A high-pass mirrors the low-pass by inverting the frequency ratio.
    const auto normalised = highPass ? 1.0 / ratio : ratio;
    // Butterworth power response 1 / (1 + x^(2n)); for order 8 one octave below a 1 kHz high-pass,
    // x is about 2, giving roughly -48.2 dB.
    return -10.0 * std::log10 (1.0 + std::pow (normalised, 2 * order));
}

// Both integrator states are zero, which is how a cleared or untouched section looks.
bool bankStatesAreZero (const StateVariableFilter& filter) { return filter.ic1eq == 0.0f && filter.ic2eq == 0.0f; }
} // namespace

TEST (FilterBank, DefaultsAndEdgesAtTheRangeEndsLeaveTheBufferUntouched)
{
    // The transparent cases are the default settings (0 dB shelves) plus every slope with its
    // edges at 20 Hz and 20 kHz, even with -6 dB shelf gains.
    std::vector<EdgeSettings> transparent { EdgeSettings {} };
    for (int slope = 0; slope <= 3; ++slope)
    {
        EdgeSettings ends;
        ends.highPassHz = 20.0f;
        ends.lowPassHz = 20000.0f;
        ends.highPassSlope = ends.lowPassSlope = slope;
        ends.highPassShelfDb = ends.lowPassShelfDb = -6.0f;
        transparent.push_back (ends);
    }

    for (const auto& s : transparent)
    {
        FilterBank bank;
        bank.prepare (filterBankFs);
        const auto input = qfn::test::noise (512, 2, 9);
        auto buffer = input;
        run (bank, buffer, s);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (buffer.getReadPointer (c), input.getReadPointer (c), 512), -1)
                << "slope " << s.highPassSlope << ", channel " << c;
        EXPECT_EQ (bank.previousHighPassSlope, 0); // nothing was touched, not even the remembered slopes
        EXPECT_EQ (bank.highPass[0][0].getMode(), StateVariableFilter::highPass);
        EXPECT_FALSE (bank.highPass[0][0].isSmoothing());
    }
}

TEST (FilterBank, CascadesAreButterworthEdges)
{
    struct Case { bool highPass; int slope, order; double cutoffHz; };
    // The table pairs slope48 with order 8, slope24 with order 4 and slope12 with order 2.
    for (const auto& c : { Case { true, FilterBank::slope48, 8, 1000.0 }, Case { true, FilterBank::slope24, 4, 200.0 },
                           Case { true, FilterBank::slope12, 2, 3000.0 }, Case { false, FilterBank::slope48, 8, 2000.0 },
                           Case { false, FilterBank::slope24, 4, 8000.0 } })
    {
        EdgeSettings s;
        if (c.highPass)
        {
            s.highPassHz = (float) c.cutoffHz;
            s.highPassSlope = c.slope;
            // The other edge sits at its range end, which the first test shows leaves the signal
            // untouched, so only the edge under test shapes the response.
            s.lowPassHz = 20000.0f;
        }
        else
        {
            s.lowPassHz = (float) c.cutoffHz;
            s.lowPassSlope = c.slope;
            s.highPassHz = 20.0f;
        }
        const auto h = settledImpulseResponse (s);
        // The probes lie at half the cutoff, at the cutoff and at 1.5 times the cutoff.
        for (const auto probe : { c.cutoffHz * 0.5, c.cutoffHz, c.cutoffHz * 1.5 })
            EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), probe, filterBankFs),
                         butterworthDb (c.highPass, c.order, c.cutoffHz, probe), 0.01) // float cascade vs double formula
                << (c.highPass ? "high" : "low") << "-pass order " << c.order << ", probe " << probe << " Hz";
    }

    // The 48 dB/oct high-pass at 1 kHz: -3.01 dB at the cutoff, about -48.2 dB an octave below.
    EdgeSettings s;
    s.highPassHz = 1000.0f;
    s.highPassSlope = FilterBank::slope48;
    s.lowPassHz = 20000.0f;
    const auto h = settledImpulseResponse (s);
    EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), 1000.0, filterBankFs), -3.0103, 0.001);
    EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), 500.0, filterBankFs), -48.2, 0.1);
}

TEST (FilterBank, ResonanceScalesOnlyTheHighestQSection)
{
    FilterBank bank;
    bank.prepare (filterBankFs);
    EdgeSettings s;
    s.highPassHz = 500.0f;
    s.highPassSlope = FilterBank::slope48;
    // A resonance of 1.4142135 is twice the Butterworth Q.
    s.highPassResonance = 1.4142135f;
    s.lowPassSlope = FilterBank::slope24;
    s.lowPassResonance = 1.4142135f;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    run (bank, buffer, s);

    // These are the Q values of the four sections of an eighth-order Butterworth high-pass. Only
    // the last, with the highest Q, is doubled by the resonance. Channel 1 is checked, so both
    // channels get the same Q.
    const float expectedHigh[4] = { 0.5097956f, 0.6013449f, 0.8999762f, 2.5629156f * 2.0f };
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_FLOAT_EQ (bank.highPass[stage][1].getQ(), expectedHigh[stage]) << "stage " << stage;
    // The fourth-order low-pass uses sections 0 and 1, and only section 1, the one with the higher
    // Q, is doubled.
    EXPECT_FLOAT_EQ (bank.lowPass[0][0].getQ(), 0.5411961f);
    EXPECT_FLOAT_EQ (bank.lowPass[1][0].getQ(), 1.3065629f * 2.0f);
}

TEST (FilterBank, ShelfSlopeIsALowShelfAtTheHighPassFrequencyIgnoringResonance)
{
    EdgeSettings s;
    s.highPassHz = 300.0f;
    s.highPassShelfDb = -6.0f;
    s.lowPassHz = 20000.0f;
    const auto h = settledImpulseResponse (s);
    // At 0 Hz the low shelf gives its full -6 dB; at Nyquist it gives 0 dB.
    EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), 0.0, filterBankFs), -6.0, 0.001);
    EXPECT_NEAR (magnitudeDbAt (h.getReadPointer (0), h.getNumSamples(), filterBankFs / 2.0, filterBankFs), 0.0, 0.001);

    s.highPassResonance = 4.0f;
    const auto withResonance = settledImpulseResponse (s);
    // In shelf mode, a resonance of 4 changes nothing, bit for bit.
    EXPECT_EQ (firstDifference (h.getReadPointer (0), withResonance.getReadPointer (0), h.getNumSamples()), -1);

    // The low-pass edge as a shelf: a high shelf at its frequency.
    EdgeSettings high;
    high.highPassHz = 20.0f;
    high.lowPassHz = 3000.0f;
    high.lowPassShelfDb = 4.0f;
    const auto g = settledImpulseResponse (high);
    // The high shelf mirrors the low one: 0 dB at 0 Hz and the full +4 dB at Nyquist.
    EXPECT_NEAR (magnitudeDbAt (g.getReadPointer (0), g.getNumSamples(), 0.0, filterBankFs), 0.0, 0.001);
    EXPECT_NEAR (magnitudeDbAt (g.getReadPointer (0), g.getNumSamples(), filterBankFs / 2.0, filterBankFs), 4.0, 0.001);
}

TEST (FilterBank, SlopeChangesClearTheSectionsThatJoinOrChangeResponse)
{
    FilterBank bank;
    bank.prepare (filterBankFs);
    EdgeSettings s;
    s.highPassHz = 400.0f;
    s.lowPassHz = 6000.0f;
    s.highPassSlope = s.lowPassSlope = FilterBank::slope48;
    auto noise = qfn::test::noise (256, 2, 4);
    run (bank, noise, s);

    // A buffer with zero samples applies the slope rules, so the states can be inspected before
    // any new sample moves them.
    juce::AudioBuffer<float> empty (2, 0); // applies the slope rules without running any sample
    // Going from 48 to 24 dB/oct keeps only stage 0's states. Stage 1 stays in the cascade but is
    // cleared as well, and stages 2 and 3 leave it.
    s.highPassSlope = s.lowPassSlope = FilterBank::slope24;
    run (bank, empty, s);
    for (auto* sections : { &bank.highPass, &bank.lowPass })
    {
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_FALSE (bankStatesAreZero ((*sections)[0][c])) << "stage 0 keeps its states";
            for (int stage = 1; stage < 4; ++stage)
                EXPECT_TRUE (bankStatesAreZero ((*sections)[stage][c])) << "stage " << stage;
        }
    }

    noise = qfn::test::noise (256, 2, 5);
    run (bank, noise, s);
    // Switching the high-pass edge to shelf mode clears stage 0 and sets its mode to low shelf.
    // The low-pass edge, whose settings did not change, keeps its states.
    s.highPassSlope = FilterBank::slopeShelf;
    s.highPassShelfDb = 3.0f;
    run (bank, empty, s);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (bankStatesAreZero (bank.highPass[0][c])) << "entering the shelf clears stage 0";
        EXPECT_FALSE (bankStatesAreZero (bank.lowPass[0][c])) << "the other edge is not affected";
    }
    EXPECT_EQ (bank.highPass[0][0].getMode(), StateVariableFilter::lowShelf);
}

TEST (FilterBank, FiltersAtMostTheFirstTwoChannels)
{
    EdgeSettings s;
    s.highPassHz = 1000.0f;
    s.highPassSlope = FilterBank::slope12;
    s.lowPassHz = 20000.0f;

    const auto input = qfn::test::noise (512, 3, 21);
    auto wide = input;
    FilterBank bank;
    bank.prepare (filterBankFs);
    run (bank, wide, s);
    // The third channel passes through untouched.
    EXPECT_EQ (firstDifference (wide.getReadPointer (2), input.getReadPointer (2), 512), -1);

    juce::AudioBuffer<float> mono (1, 512);
    mono.copyFrom (0, 0, input, 0, 0, 512);
    FilterBank monoBank;
    monoBank.prepare (filterBankFs);
    run (monoBank, mono, s);
    // The mono run must equal channel 0 of the three-channel run, so channel 0 is filtered the
    // same whatever the channel count.
    EXPECT_EQ (firstDifference (mono.getReadPointer (0), wide.getReadPointer (0), 512), -1);
    EXPECT_NE (firstDifference (mono.getReadPointer (0), input.getReadPointer (0), 512), -1);
}

TEST (FilterBank, TwentyKilohertzAtLowRatesStaysFinite)
{
    FilterBank bank;
    // At 22050 Hz, Nyquist is 11025 Hz, so 19999 Hz lies above it; the cascades must still give
    // finite output.
    bank.prepare (22050.0);
    EdgeSettings s;
    s.highPassHz = 19999.0f;
    s.lowPassHz = 19999.0f;
    s.highPassSlope = s.lowPassSlope = FilterBank::slope48;
    auto buffer = qfn::test::noise (2048, 2, 8);
    run (bank, buffer, s);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

TEST (FilterBank, SlopeIndexRoundsAndMapsUnknownValuesToTwelveDb)
{
    struct Case { float value; int index; };
    // The value is rounded to the nearest integer, with halves going up (0.5 gives 1, 2.5 gives
    // 3). A value that rounds outside 0 to 3, a negative value or NaN gives 0.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.49f, 0 }, Case { 0.5f, 1 }, Case { 1.49f, 1 }, Case { 2.0f, 2 },
                           Case { 2.5f, 3 }, Case { 3.4f, 3 }, Case { 3.5f, 0 }, Case { -1.0f, 0 },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0 } })
        EXPECT_EQ (FilterBank::slopeIndex (c.value), c.index) << c.value;
}
