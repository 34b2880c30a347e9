/*
 * Tests the eight-band equaliser. It compares band magnitudes with prewarped analogue prototypes,
 * requires bit-identical output when bands are off or at 0 dB, and checks the notch, design
 * limits, type-code bounds, adaptive Q, mid/side, and that stereo matches mono. It also covers the
 * coefficient and output-gain glides, processing without allocation, and that every setting change
 * reaches the filter sections. The fixture binds an EQEight to the harness under "eq_", prepares
 * it at 48 kHz stereo, and writes band N's parameters as "eq_bandN_<name>"; sections are read back
 * with band N at index N - 1. settle() runs silence until the ramps end and then clears filter
 * state, so impulse responses show only the settled design.
 */
#include <gtest/gtest.h>

#include "dsp/EQEight.h"
#include "dsp/ModuleSupport.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <complex>

using qfn::StateVariableFilter;

using qfn::dsp::EQEight;

namespace
{
// Every parameter id below starts with this prefix.
const juce::String eqPrefix = "eq_";

juce::String bandId (int band, const char* localId)
{
    // bandId (3, "gain") gives "eq_band3_gain".
    return eqPrefix + "band" + juce::String (band) + "_" + localId;
}

// Magnitude of the prewarped analogue prototype at the digital frequency f: the bilinear transform
// maps f to Omega = tan (pi f / fs) / tan (pi fc / fs), so the digital filter's response at f is the
// analogue one at Omega.
double warpedOmega (double f, double fc, double fs)
{
    // At f = fc the ratio is exactly 1. For f = 250 Hz and fc = 1000 Hz at 48 kHz it is about
    // 0.01636 / 0.06554 ≈ 0.2497, slightly below the unwarped 0.25.
    return std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (juce::MathConstants<double>::pi * fc / fs);
}

// Second-order section H(s) = num (s) / (s^2 + s / q + 1), magnitude in dB at s = j Omega.
double sectionDb (double omega, double q, std::complex<double> (*numerator) (std::complex<double>))
{
    // Evaluated on the imaginary axis, so the result is the magnitude response at Omega.
    const std::complex<double> s (0.0, omega);
    // At Omega = 1 the denominator becomes j / q, so a low pass gives 20 log10(q): for q = 0.7071,
    // about -3.01 dB.
    return 20.0 * std::log10 (std::abs (numerator (s) / (s * s + s / q + 1.0)));
}

// A constant numerator gives the low pass, and s² gives the matching high pass.
std::complex<double> lowPassNumerator (std::complex<double>) { return 1.0; }
std::complex<double> highPassNumerator (std::complex<double> s) { return s * s; }

constexpr double butterworth8Q[] = { 0.5097956, 0.60134488, 0.89997619, 2.5629156 };

// For the eighth order the q argument is unused. Adding the sections' dB values multiplies their
// magnitudes.
double cascadeDb (double omega, bool highPass, bool eighthOrder, double q)
{
    const auto numerator = highPass ? highPassNumerator : lowPassNumerator;
    if (! eighthOrder)
        return sectionDb (omega, q, numerator);
    double total = 0.0;
    for (auto sectionQ : butterworth8Q)
        total += sectionDb (omega, sectionQ, numerator);
    return total;
}

// Warped frequency at the suite's 48 kHz rate.
double omega (double f, double fc)
{
    return warpedOmega (f, fc, 48000.0);
}
} // namespace

namespace
{
class EQEightTest : public ::testing::Test
{
protected:
    // Binding comes before prepare, as in the dynamic tube fixture.
    void SetUp() override
    {
        qfn::dsp::bindEQEight (eq, harness.getState(), eqPrefix);
        prepare (48000.0);
    }

    // Records the rate so that magnitude probes and glide lengths use the rate actually prepared.
    void prepare (double fs, int channels = 2)
    {
        rate = fs;
        eq.prepare ({ fs, 512, (juce::uint32) channels });
    }

    // Switches the band on and writes all four of its settings, so a band left over from an
    // earlier call is fully replaced.
    void setBand (int band, int type, float frequencyHz, float gainDb, float q)
    {
        harness.set (bandId (band, "on"), 1.0f);
        harness.set (bandId (band, "type"), (float) type);
        harness.set (bandId (band, "freq"), frequencyHz);
        harness.set (bandId (band, "gain"), gainDb);
        harness.set (bandId (band, "q"), q);
    }

    void run (juce::AudioBuffer<float>& buffer, int blockSize = 512)
    {
        // forEachSlice hands eq.process consecutive slices of at most blockSize samples.
        qfn::dsp::forEachSlice (buffer, blockSize, [this] (juce::AudioBuffer<float>& slice) { eq.process (slice); });
    }

    // Lets the coefficient ramps reach the current design, then clears the filter states.
    void settle()
    {
        juce::AudioBuffer<float> silence (2, 2048);
        silence.clear();
        run (silence);
        // Without this reset the impulse would start on top of state left by the ramp run.
        eq.reset();
    }

    // 16384 samples give fine frequency resolution for the magnitude probes, even at 20 Hz. Only
    // channel 0 is returned.
    std::vector<float> impulseResponse (int length = 16384)
    {
        settle();
        auto buffer = qfn::test::impulse (length, 2);
        run (buffer);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addEQEightParameters (layout, eqPrefix); } };
    EQEight eq;
    double rate = 48000.0;
};
} // namespace

TEST_F (EQEightTest, AllBandsOffPassesAudioBitIdentical)
{
    // Band 3 holds a full 12 dB peak design but is switched off, so the output must not change at
    // all.
    setBand (3, EQEight::peak, 1000.0f, 12.0f, 2.0f); // configured but switched off
    harness.set (bandId (3, "on"), 0.0f);

    for (int channels : { 1, 2 })
    {
        auto input = qfn::test::noise (3000, channels, 5);
        auto output = input;
        // Blocks of 700 leave a final slice of 200 samples (3000 = 4 * 700 + 200).
        run (output, 700);
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 3000), -1)
                << channels << " channel(s), channel " << ch;
    }
}

TEST_F (EQEightTest, MissingParametersFallBackToPassThrough)
{
    // A layout with no parameters, so binding finds nothing to read.
    qfn::test::ModuleHarness empty { [] (auto&) {} };
    EQEight unbound;
    qfn::dsp::bindEQEight (unbound, empty.getState(), eqPrefix);
    unbound.prepare ({ 0.0, 0, 2 }); // rate 0 -> 44100 Hz
    // Rate 0 must fall back to 44100 Hz in the sections.
    EXPECT_EQ (unbound.getSection (0, 0, 0).getSampleRate(), 44100.0);

    auto input = qfn::test::noise (1024, 2, 9);
    auto output = input;
    // With every parameter missing, the fallbacks must leave the audio untouched.
    unbound.process (output);
    EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (1), output.getReadPointer (1), 1024), -1);
}

TEST_F (EQEightTest, EmptyBuffersComeBackUnchanged)
{
    setBand (1, EQEight::lowCut48, 500.0f, 0.0f, 1.0f);
    // A buffer with two channels and no samples, and one with no channels and 64 samples. Both
    // must come back without a fault.
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    eq.process (noSamples);
    eq.process (noChannels);
    // Records that the test reached its end.
    SUCCEED();
}

namespace
{
struct EqResponseCase
{
    const char* label;
    int type;
    float frequencyHz, gainDb, q;
    double probeHz, expectedDb, toleranceDb;

    // Prints the label when Google Test shows a failing parameter.
    friend std::ostream& operator<< (std::ostream& os, const EqResponseCase& c) { return os << c.label; }
};

class EQEightResponse : public EQEightTest, public ::testing::WithParamInterface<EqResponseCase> {};
} // namespace

TEST_P (EQEightResponse, MagnitudeMatchesPrototype)
{
    const auto c = GetParam();
    // Adaptive Q is off, so the band's Q is exactly the one set, as the prototypes assume.
    harness.set (eqPrefix + "adaptiveQ", 0.0f);
    setBand (4, c.type, c.frequencyHz, c.gainDb, c.q);
    const auto ir = impulseResponse();
    // Measures the magnitude at the probe frequency from the impulse response of channel 0.
    EXPECT_NEAR (qfn::test::magnitudeDbAt (ir.data(), (int) ir.size(), c.probeHz, rate), c.expectedDb, c.toleranceDb)
        << c.label << " at " << c.probeHz << " Hz";
}

// Expected values come from the prewarped prototype, or are exact where the shape fixes them:
// -3.0103 dB at an eighth-order Butterworth corner, the full shelf or bell gain at its plateau or
// centre, and 0 dB far away. The q passed for the eighth-order rows is unused.
INSTANTIATE_TEST_SUITE_P (Types, EQEightResponse, ::testing::Values (
    //            label              type                 freq     gain   q        probe     expected                                           tol
    EqResponseCase { "LC 12 corner",  EQEight::lowCut12,   1000.0f,  0.0f, 0.7071f, 1000.0,  cascadeDb (1.0, true, false, 0.7071),             0.01 },
    EqResponseCase { "LC 12 stop",    EQEight::lowCut12,   1000.0f,  0.0f, 4.0f,     250.0,  cascadeDb (omega (250, 1000), true, false, 4.0),   0.02 },
    EqResponseCase { "LC 48 corner",  EQEight::lowCut48,    100.0f,  0.0f, 0.7071f,  100.0,  -3.0103,                                           0.01 },
    EqResponseCase { "LC 48 octave",  EQEight::lowCut48,    100.0f,  0.0f, 0.7071f,   50.0,  cascadeDb (omega (50, 100), true, true, 0.0),      0.05 },
    EqResponseCase { "Low shelf DC",  EQEight::lowShelf,   1000.0f,  6.0f, 0.7071f,   20.0,  6.0,                                               0.05 },
    EqResponseCase { "Low shelf top", EQEight::lowShelf,   1000.0f,  6.0f, 0.7071f, 20000.0, 0.0,                                               0.05 },
    EqResponseCase { "Peak centre",   EQEight::peak,       1000.0f,  6.0f, 1.0f,    1000.0,  6.0,                                               0.01 },
    EqResponseCase { "Peak cut",      EQEight::peak,       3000.0f, -12.0f, 2.0f,   3000.0,  -12.0,                                             0.01 },
    EqResponseCase { "Peak far",      EQEight::peak,       1000.0f,  6.0f, 1.0f,      20.0,  0.0,                                               0.05 },
    EqResponseCase { "High shelf",    EQEight::highShelf,  1000.0f,  6.0f, 0.7071f, 18000.0, 6.0,                                               0.05 },
    EqResponseCase { "High shelf DC", EQEight::highShelf,  1000.0f,  6.0f, 0.7071f,   20.0,  0.0,                                               0.05 },
    EqResponseCase { "HC 12 corner",  EQEight::highCut12,  2000.0f,  0.0f, 0.7071f, 2000.0,  cascadeDb (1.0, false, false, 0.7071),            0.01 },
    EqResponseCase { "HC 48 octave",  EQEight::highCut48,  1000.0f,  0.0f, 0.7071f, 2000.0,  cascadeDb (omega (2000, 1000), false, true, 0.0),  0.05 }));

TEST_F (EQEightTest, PeakAtZeroGainIsBitIdentical)
{
    // A bell at 0 dB, settled, must give back the input without a single changed bit.
    setBand (5, EQEight::peak, 1500.0f, 0.0f, 3.0f);
    settle();
    auto input = qfn::test::noise (2048, 2, 3);
    auto output = input;
    run (output);
    EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (0), output.getReadPointer (0), 2048), -1);
}

// A band that adds nothing is skipped: its output must be bit for bit that of the band switched
// off, next to a band that does work. Only shelves and bells at 0 dB qualify; a cut or a notch
// ignores the gain and still filters.
TEST_F (EQEightTest, ZeroDbShelvesAndBellsMatchTheBandSwitchedOffBitForBit)
{
    // matchesOff states whether a band of this type at 0 dB must equal the band-off output.
    struct Case
    {
        int type;
        bool matchesOff;
    };
    const Case cases[] = {
        { EQEight::lowShelf, true }, { EQEight::peak, true },       { EQEight::highShelf, true },
        { EQEight::lowCut12, false }, { EQEight::notch, false },     { EQEight::highCut12, false },
    };

    const auto input = qfn::test::noise (4096, 2, 9);
    // Each render starts from settled, cleared state, so only the band design differs between
    // renders.
    const auto render = [&]
    {
        settle();
        auto output = input;
        run (output);
        return output;
    };

    // Band 1 filters in every render, so an equal output cannot come from a fully bypassed
    // equaliser.
    setBand (1, EQEight::peak, 3000.0f, 6.0f, 1.0f);
    harness.set (bandId (4, "on"), 0.0f);
    const auto bandOff = render();

    for (const auto& c : cases)
    {
        // Band 4 at 700 Hz with gain 0 and Q 0.8, in each type in turn.
        setBand (4, c.type, 700.0f, 0.0f, 0.8f);
        const auto output = render();
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto first = qfn::test::firstDifference (bandOff.getReadPointer (ch), output.getReadPointer (ch), 4096);
            // Shelves and bells must match bit for bit; cuts and notches must differ somewhere.
            EXPECT_EQ (first == -1, c.matchesOff) << "type " << c.type << ", channel " << ch;
        }
    }
}

// A bell gliding down to 0 dB still filters until its 5 ms glide ends; from the next block on it
// is skipped and gives the band-off output exactly.
TEST_F (EQEightTest, BellGlidingToZeroDbFiltersUntilTheGlideEnds)
{
    const auto input = qfn::test::noise (4096, 2, 4);
    setBand (1, EQEight::peak, 3000.0f, 6.0f, 1.0f);
    harness.set (bandId (4, "on"), 0.0f);
    settle();
    auto bandOff = input;
    // Reference output with band 4 off.
    run (bandOff);

    // Band 4 is first settled at 9 dB, so the drop to 0 dB begins from a complete design.
    setBand (4, EQEight::peak, 700.0f, 9.0f, 0.8f);
    settle();
    harness.set (bandId (4, "gain"), 0.0f);
    auto output = input;
    run (output); // blocks of 512: the glide (240 samples) ends in the first

    // 0.005 * 48000 = 240 samples of glide.
    const auto glideSamples = (int) (0.005 * rate);
    for (int ch = 0; ch < 2; ++ch)
    {
        // At least one sample within the glide must differ from the band-off output.
        EXPECT_NE (qfn::test::firstDifference (bandOff.getReadPointer (ch), output.getReadPointer (ch), glideSamples), -1);
        // From the second 512-sample block on, the output must equal the band-off output exactly.
        EXPECT_EQ (qfn::test::firstDifference (bandOff.getReadPointer (ch) + 512, output.getReadPointer (ch) + 512, 4096 - 512), -1);
    }
}

TEST_F (EQEightTest, NotchIsDeepAtItsCentreAndIgnoresTheGain)
{
    setBand (2, EQEight::notch, 1000.0f, 0.0f, 1.0f);
    const auto ir = impulseResponse();
    // The notch must cut at least 60 dB at its centre and stay within 0.05 dB of flat a decade
    // below.
    EXPECT_LT (qfn::test::magnitudeDbAt (ir.data(), (int) ir.size(), 1000.0, rate), -60.0);
    EXPECT_NEAR (qfn::test::magnitudeDbAt (ir.data(), (int) ir.size(), 100.0, rate), 0.0, 0.05);

    harness.set (bandId (2, "gain"), 12.0f); // recipes may write it; nothing may change
    const auto withGain = impulseResponse();
    // The whole impulse response must be unchanged.
    EXPECT_EQ (qfn::test::firstDifference (ir.data(), withGain.data(), (int) ir.size()), -1);
}

TEST_F (EQEightTest, TypeCodesOutsideTheTableDesignNothing)
{
    // designBand returns the number of sections it designed: one for a 12 dB/oct cut and four for
    // a 48 dB/oct cut.
    EXPECT_EQ (eq.designBand (0, 0, EQEight::lowCut12, 100.0f, 0.0f, 1.0f), 1);
    EXPECT_EQ (eq.designBand (0, 0, EQEight::highCut48, 100.0f, 0.0f, 1.0f), 4);
    EXPECT_EQ (eq.getSection (0, 0, 3).getMode(), StateVariableFilter::lowPass);
    // The last of the four high-cut sections carries the largest Butterworth Q.
    EXPECT_FLOAT_EQ (eq.getSection (0, 0, 3).getQ(), 2.5629156f);

    const auto before = eq.getSection (0, 0, 0).getFrequency();
    // Codes 8 and -1 are outside the type table; they must design no section and leave section 0
    // as it was.
    EXPECT_EQ (eq.designBand (0, 0, 8, 5000.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ (eq.designBand (0, 0, -1, 5000.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ (eq.getSection (0, 0, 0).getFrequency(), before);
}

TEST_F (EQEightTest, DesignFrequencyIsLimitedToTenHertzAndBelowNyquist)
{
    eq.designBand (0, 2, EQEight::peak, 5.0f, 3.0f, 1.0f);
    // 5 Hz is raised to the 10 Hz floor.
    EXPECT_EQ (eq.getSection (0, 2, 0).getFrequency(), 10.0f);

    prepare (32000.0);
    eq.designBand (1, 2, EQEight::highCut12, 20000.0f, 0.0f, 1.0f);
    // The upper limit is 0.49 times the rate.
    EXPECT_FLOAT_EQ (eq.getSection (1, 2, 0).getFrequency(), 15680.0f); // 0.49 x 32 kHz

    // At 8 kHz every 20 kHz design sits at 3920 Hz and the output stays finite and bounded.
    prepare (8000.0);
    // Extreme frequency and Q settings at 8 kHz, where every design is pushed down to 3920 Hz.
    setBand (1, EQEight::lowCut48, 20000.0f, 0.0f, 18.0f);
    setBand (2, EQEight::highShelf, 20000.0f, 15.0f, 18.0f);
    setBand (8, EQEight::highCut48, 20000.0f, 0.0f, 0.1f);
    auto buffer = qfn::test::noise (8000, 2, 4);
    run (buffer);
    EXPECT_FLOAT_EQ (eq.getSection (0, 0, 0).getFrequency(), 3920.0f);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    // Output must stay finite and below 100 on every sample.
    EXPECT_LT (qfn::test::peak (buffer), 100.0f);
}

namespace
{
struct EqAdaptiveQCase
{
    int type;
    float gainDb;
    bool adaptive;
    float expectedQ;

    friend std::ostream& operator<< (std::ostream& os, const EqAdaptiveQCase& c)
    {
        return os << "type " << c.type << ", " << c.gainDb << " dB, adaptive " << c.adaptive;
    }
};

class EQEightAdaptiveQ : public EQEightTest, public ::testing::WithParamInterface<EqAdaptiveQCase> {};
} // namespace

// With adaptive Q on, a ±15 dB bell gets Q √2 and a ±7.5 dB shelf gets Q √1.5, from a set Q of 1.
// Cuts and boosts give the same value. Notches and cuts, and every type with adaptive Q off, keep
// Q 1.
TEST_P (EQEightAdaptiveQ, WidensOnlyShelvesAndPeaks)
{
    const auto c = GetParam();
    harness.set (eqPrefix + "adaptiveQ", c.adaptive ? 1.0f : 0.0f);
    setBand (6, c.type, 2000.0f, c.gainDb, 1.0f);
    auto buffer = qfn::test::noise (64, 2, 1);
    // A short run applies the parameters to the sections of band 6, index 5.
    run (buffer);
    // Sections of groups 0 and 1 must both hold the same Q.
    EXPECT_NEAR (eq.getSection (0, 5, 0).getQ(), c.expectedQ, 1.0e-5f);
    EXPECT_NEAR (eq.getSection (1, 5, 0).getQ(), c.expectedQ, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Cases, EQEightAdaptiveQ, ::testing::Values (
    EqAdaptiveQCase { EQEight::peak, 15.0f, true, 1.4142135f },
    EqAdaptiveQCase { EQEight::peak, -15.0f, true, 1.4142135f },
    EqAdaptiveQCase { EQEight::lowShelf, 7.5f, true, 1.2247449f },
    EqAdaptiveQCase { EQEight::highShelf, -7.5f, true, 1.2247449f },
    EqAdaptiveQCase { EQEight::peak, 15.0f, false, 1.0f },
    EqAdaptiveQCase { EQEight::notch, 15.0f, true, 1.0f },
    EqAdaptiveQCase { EQEight::lowCut12, 15.0f, true, 1.0f },
    EqAdaptiveQCase { EQEight::highCut12, -15.0f, true, 1.0f }));

TEST_F (EQEightTest, MidSideFiltersTheSideAndLeavesTheMidSilent)
{
    // Mode 1 puts the equaliser into mid/side operation.
    harness.set (eqPrefix + "mode", 1.0f);
    setBand (1, EQEight::lowCut12, 8000.0f, 0.0f, 0.7071f);

    auto side = qfn::test::noise (4096, 2, 11);
    // Right becomes minus left, so the input holds only a side signal.
    side.copyFrom (1, 0, side, 0, 0, 4096);
    side.applyGain (1, 0, 4096, -1.0f); // L = -R: no mid signal
    const auto input = side;
    run (side);
    for (int n = 0; n < 4096; ++n)
        ASSERT_EQ (side.getSample (0, n), -side.getSample (1, n)) << "sample " << n;
    // The 8 kHz low cut must lower the side's level by more than 1 dB.
    EXPECT_LT (qfn::test::rmsDb (side, 0, 2048), qfn::test::rmsDb (input, 0, 2048) - 1.0); // low end removed

    // Clears state so the second signal starts from rest.
    eq.reset();
    auto mid = qfn::test::noise (4096, 1, 12);
    juce::AudioBuffer<float> both (2, 4096);
    both.copyFrom (0, 0, mid, 0, 0, 4096);
    both.copyFrom (1, 0, mid, 0, 0, 4096);
    run (both);
    // With identical channels, the two outputs must stay identical.
    EXPECT_EQ (qfn::test::firstDifference (both.getReadPointer (0), both.getReadPointer (1), 4096), -1);
}

TEST_F (EQEightTest, StereoLoopMatchesMonoProcessingBitForBit)
{
    setBand (1, EQEight::lowCut48, 60.0f, 0.0f, 0.7071f);
    setBand (2, EQEight::lowShelf, 200.0f, -4.0f, 0.8f);
    setBand (4, EQEight::peak, 900.0f, 5.0f, 2.0f);
    setBand (5, EQEight::notch, 3000.0f, 0.0f, 4.0f);
    setBand (7, EQEight::highShelf, 7000.0f, 3.0f, 0.7071f);
    setBand (8, EQEight::highCut12, 15000.0f, 0.0f, 0.7071f);

    // A one-channel instance bound to the same parameters as the stereo one.
    EQEight mono;
    qfn::dsp::bindEQEight (mono, harness.getState(), eqPrefix);
    mono.prepare ({ rate, 512, 1 });

    const auto source = qfn::test::noise (2048, 1, 21);
    juce::AudioBuffer<float> stereo (2, 2048), single (source);
    stereo.copyFrom (0, 0, source, 0, 0, 2048);
    stereo.copyFrom (1, 0, source, 0, 0, 2048);

    // The first block ramps from the construction defaults sample by sample; later blocks take
    // the stereo loop in one instance and the mono loop in the other.
    run (stereo, 512);
    qfn::dsp::forEachSlice (single, 512, [&] (juce::AudioBuffer<float>& slice) { mono.process (slice); });

    // Both stereo channels must equal the mono result bit for bit.
    EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (0), single.getReadPointer (0), 2048), -1);
    EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (1), single.getReadPointer (0), 2048), -1);
}

TEST_F (EQEightTest, BandChangesGlideOverFiveMillisecondsAndGainOverTwenty)
{
    setBand (3, EQEight::peak, 1000.0f, 0.0f, 1.0f);
    settle();

    harness.set (bandId (3, "gain"), 12.0f);
    // One sample short of the 240-step glide, so the section must still be smoothing.
    juce::AudioBuffer<float> block (2, 239); // floor (0.005 x 48000) = 240 steps
    block.clear();
    eq.process (block);
    EXPECT_TRUE (eq.getSection (0, 2, 0).isSmoothing());
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    // The 240th sample completes the glide.
    eq.process (one);
    EXPECT_FALSE (eq.getSection (0, 2, 0).isSmoothing());

    // The band is switched off so the constant input tests the output gain alone.
    harness.set (bandId (3, "on"), 0.0f);
    harness.set (eqPrefix + "outGain", 6.0f);
    juce::AudioBuffer<float> ones (2, 1200);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 1200);
    run (ones);
    // 6 dB is about 1.9953 linear.
    const auto target = std::pow (10.0f, 6.0f * 0.05f);
    // The gain glide lasts 960 steps. The sample at index 958 is still below target, and the one
    // at 959 must reach it exactly.
    EXPECT_LT (ones.getSample (0, 958), target);       // floor (0.02 x 48000) = 960 steps
    EXPECT_EQ (ones.getSample (0, 959), target);
    EXPECT_EQ (ones.getSample (1, 1199), target);
    // Each step up is about (1.9953 - 1) / 960 ≈ 0.00104, so any jump above 0.002 would break the
    // straight line.
    EXPECT_LT (qfn::test::largestStep (ones), 0.002f); // a straight line, no jump
}

TEST_F (EQEightTest, ProcessDoesNotAllocate)
{
    // All eight bands in use, each with a different type code from 0 to 7.
    for (int band = 1; band <= 8; ++band)
        setBand (band, band - 1, 100.0f * (float) band, 3.0f, 1.0f);
    harness.set (eqPrefix + "mode", 1.0f);
    auto buffer = qfn::test::noise (512, 2, 2);

    qfn::test::AllocationGuard guard;
    // Two calls, so both the first block and a following block run under the guard.
    eq.process (buffer);
    eq.process (buffer);
    EXPECT_EQ (guard.count(), 0u);
}

TEST_F (EQEightTest, EverySettingChangeReachesTheSectionsAndAHandDesignIsReplacedByTheParameters)
{
    // Unchanged settings are not designed again block after block; each setting alone must still
    // reach the sections, and so must the parameters after a design by hand or a new rate.
    struct Change
    {
        const char* localId;
        float value;
    };
    // Each change alters one setting of band 3 away from a 1000 Hz, 4 dB, Q 1 bell.
    const Change changes[] { { "type", (float) EQEight::lowShelf }, { "freq", 2500.0f }, { "gain", -7.0f }, { "q", 3.0f } };

    for (const auto& change : changes)
    {
        // Resets band 3 before each change, so each change is measured on its own.
        setBand (3, EQEight::peak, 1000.0f, 4.0f, 1.0f);
        settle();
        harness.set (bandId (3, change.localId), change.value);
        settle();

        // A fresh equaliser designed from the same parameters.
        EQEight fresh;
        qfn::dsp::bindEQEight (fresh, harness.getState(), eqPrefix);
        fresh.prepare ({ rate, 512, 2 });
        juce::AudioBuffer<float> silence (2, 2048);
        silence.clear();
        qfn::dsp::forEachSlice (silence, 512, [&fresh] (juce::AudioBuffer<float>& slice) { fresh.process (slice); });

        // Section 0 of band 3 must match the fresh design in every group, compared exactly field
        // by field.
        for (int group = 0; group < EQEight::numGroups; ++group)
        {
            const auto& section = eq.getSection (group, 2, 0);
            const auto& expected = fresh.getSection (group, 2, 0);
            EXPECT_EQ (section.getMode(), expected.getMode()) << change.localId;
            EXPECT_EQ (section.getG(), expected.getG()) << change.localId;
            EXPECT_EQ (section.getK(), expected.getK()) << change.localId;
            EXPECT_EQ (section.getGain(), expected.getGain()) << change.localId;
        }
    }

    setBand (3, EQEight::peak, 1000.0f, 4.0f, 1.0f);
    settle();
    const auto designedG = eq.getSection (0, 2, 0).getG();
    // A design made by hand, without changing any parameter.
    eq.designBand (0, 2, EQEight::highCut12, 300.0f, 0.0f, 0.7f);
    settle();
    // After settling, the parameters must replace the hand design with the bell again.
    EXPECT_EQ (eq.getSection (0, 2, 0).getMode(), StateVariableFilter::bell);
    EXPECT_EQ (eq.getSection (0, 2, 0).getG(), designedG);

    // The same parameters at a new rate must give a new design, with a smaller G at 96 kHz.
    prepare (96000.0); // the same parameters at a new rate: a new design
    settle();
    EXPECT_LT (eq.getSection (0, 2, 0).getG(), designedG);
}
