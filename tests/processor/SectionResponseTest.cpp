/*
 * Compares SectionResponse, a closed-form level model, with the StateVariableFilter section it
 * describes. An impulse is run through the filter, and its measured level is checked against
 * levelDb at log-spaced probes. A second test pins how the model reads probes above its axis and a
 * corner at 0 Hz.
 */
#include <gtest/gtest.h>

#include "processor/SectionResponse.h"
#include "processor/StateVariableFilter.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::StateVariableFilter;

using qfn::SectionResponse;

namespace
{
/** The impulse response of one section, designed and run as the audio path does (no ramps). */
std::vector<float> sectionImpulse (int mode, float frequencyHz, float q, float gainDb, double fs, int length)
{
    StateVariableFilter filter;
    filter.rampSeconds = 0.0;
    filter.setMode (mode);
    filter.setFrequencyAndQ (frequencyHz, q);
    filter.setGainDb (gainDb);
    filter.prepare (fs);

    std::vector<float> response ((size_t) length, 0.0f);
    response[0] = 1.0f;
    // Processing runs in place, so the unit impulse at index 0 becomes the impulse response.
    filter.processBlock (response.data(), length);
    return response;
}
} // namespace

TEST (SectionResponse, EveryModeReadsWhatTheFilterItDescribesRuns)
{
    struct Case { int mode; const char* name; float frequencyHz, q, gainDb; double fs; };
    // The last case puts a 30 kHz bell at 48 kHz, above Nyquist; it passes only if the model and
    // the filter place that corner alike.
    const Case cases[] = {
        { StateVariableFilter::lowPass, "low-pass", 2000.0f, 0.7071f, 0.0f, 48000.0 },
        { StateVariableFilter::highPass, "resonant high-pass", 300.0f, 4.0f, 0.0f, 44100.0 },
        { StateVariableFilter::bandPass, "band-pass", 1000.0f, 2.0f, 0.0f, 48000.0 },
        { StateVariableFilter::bandPassUnity, "unity band-pass", 5000.0f, 0.5f, 0.0f, 96000.0 },
        { StateVariableFilter::notch, "notch", 3000.0f, 1.0f, 0.0f, 48000.0 },
        { StateVariableFilter::peak, "peak", 800.0f, 1.5f, 0.0f, 48000.0 },
        { StateVariableFilter::allPass, "all-pass", 1200.0f, 0.8f, 0.0f, 48000.0 },
        { StateVariableFilter::lowShelf, "low shelf, boost", 250.0f, 0.7071f, 12.0f, 48000.0 },
        { StateVariableFilter::highShelf, "high shelf, cut", 6000.0f, 0.7071f, -9.0f, 44100.0 },
        { StateVariableFilter::bell, "narrow bell", 500.0f, 6.0f, 15.0f, 48000.0 },
        { StateVariableFilter::bell, "bell held at 0.49 fs", 30000.0f, 2.0f, -6.0f, 48000.0 },
    };

    constexpr int length = 1 << 15;
    for (const auto& c : cases)
    {
        const auto response = sectionImpulse (c.mode, c.frequencyHz, c.q, c.gainDb, c.fs, length);
        const SectionResponse model (c.mode, c.frequencyHz, c.q, c.gainDb, c.fs);
        for (int i = 0; i <= 36; ++i)
        {
            // Probes step by 0.3 octave from 25 Hz: i = 10 gives 200 Hz and i = 36 about 44.6 kHz.
            // That is past 0.49 fs at 44.1 and 48 kHz, but at 96 kHz all 37 probes run.
            const auto f = (float) (25.0 * std::pow (2.0, i * 0.3));
            if (f >= 0.49 * c.fs)
                break;
            const auto measured = qfn::test::magnitudeDbAt (response.data(), length, f, c.fs);
            if (measured < -60.0)
                continue; // the notch's floor is float rounding
            EXPECT_NEAR (model.levelDb (f), measured, 0.01) << c.name << " at " << f << " Hz"; // float path vs formula
        }
    }
}

TEST (SectionResponse, ProbesAboveTheWarpedAxisReadItsEndAndAZeroCornerIsFlatOrSilent)
{
    const SectionResponse lowPass (StateVariableFilter::lowPass, 8000.0f, 0.7071f, 0.0f, 48000.0);
    // 30 kHz lies past 0.499 fs at 48 kHz yet reads the same level, so probes beyond the axis take
    // the level at its end.
    EXPECT_EQ (lowPass.levelDb (30000.0f), lowPass.levelDb (0.499f * 48000.0f));
    EXPECT_LT (lowPass.levelDb (30000.0f), lowPass.levelDb (20000.0f));

    // A corner at 0 Hz designs g = 0: every probe sits at w = 0, the prototype's DC level.
    EXPECT_FLOAT_EQ (SectionResponse (StateVariableFilter::lowPass, 0.0f, 1.0f, 0.0f, 48000.0).levelDb (1000.0f), 0.0f);
    // With g = 0 the high-pass passes nothing at any probe, which the model reports as at most
    // -190 dB.
    EXPECT_LE (SectionResponse (StateVariableFilter::highPass, 0.0f, 1.0f, 0.0f, 48000.0).levelDb (1000.0f), -190.0f);
    // A bell with 0 dB gain is flat, even at its own centre.
    EXPECT_NEAR (SectionResponse (StateVariableFilter::bell, 1000.0f, 1.0f, 0.0f, 48000.0).levelDb (1000.0f), 0.0f, 1.0e-5f);
}
