#include "dsp/FreqShift.h"

#include "processor/MacroRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr double rampSeconds = 0.01;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

constexpr float neutralControl = 64.0f;
constexpr float belowDeadZone = 63.49f; // the control given for positions in the dead zone under 64
constexpr float defaultCrossoverHz = 250.0f;
constexpr double topSplitHz = 18000.0;
constexpr float maximumShiftHz = 1000.0f;       // at control 0 (down) and 127 (up)
constexpr float levelCorrectionDbPerHz = -0.001f; // -1 dB per 1000 Hz up, +1 dB per 1000 Hz down

// 2 sin (pi (2k - 1) / 8) for k = 1, 2: 1 / Q of the two sections of a fourth-order Butterworth
// filter (Q 0.5411961 and 1.3065630), written as the divisors of sin w in alpha = sin w / (2 Q).
constexpr double butterworthAlphaDivisors[] = { 1.082392200292394, 2.613125929752753 };

// Two all-pass cascades whose phase responses differ by 90 degrees (within 0.4 degrees from 20 Hz to
// 22 kHz at 48 kHz): chain A leads chain B. Fixed coefficients, independent of the sample rate.
constexpr std::array<double, 13> chainACoefficients {
    0.99921321083710768, 0.99543897503819656, 0.98877801487203731, 0.94673639887332384,
    0.97519866359415974, 0.88777671407011238, 0.77099054984513649, 0.56052343908550439,
    0.23962772874611646, -0.14435669945834662, -0.49473454022472285, -0.75597753653914912,
    -0.95269150973151562
};

constexpr std::array<double, 12> chainBCoefficients {
    0.96357110364219878, 0.99751799381245576, 0.99266215495668753, 0.98322265214572091,
    0.92246987664554148, 0.83881062022318897, 0.67952051584382678, 0.41279042843020108,
    0.049683928887788137, -0.32918100456855026, -0.63657994703262666, -0.85851172273113707
};

/** One transposed-direct-form-II step: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y. */
template <typename Sample>
Sample runBiquad (const FreqShift::Biquad& f, std::array<Sample, 2>& s, Sample x) noexcept
{
    const auto y = f.b0 * x + s[0];
    s[0] = f.b1 * x - f.a1 * y + s[1];
    s[1] = f.b2 * x - f.a2 * y;
    return y;
}
/** The pair twice over: the eighth-order Linkwitz-Riley filter, without the rounding of the result. */
template <typename Sample>
Sample runLinkwitzRiley8Unrounded (Sample x, const FreqShift::ButterworthPair& pair, std::array<std::array<Sample, 2>, 4>& sections) noexcept
{
    auto y = x;
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < 2; ++i)
            y = runBiquad (pair.sections[i], sections[pass * 2 + i], y);
    return y;
}

/** First-order all-pass sections (c - z^-1) / (1 - c z^-1) in cascade: y[n] = c (x[n] + y[n-1]) - x[n-1]. */
template <typename Sample, size_t NumSections>
Sample runAllPassChain (Sample x, std::array<Sample, NumSections>& previousInput, std::array<Sample, NumSections>& previousOutput,
                        const std::array<double, NumSections>& coefficients) noexcept
{
    for (size_t i = 0; i < NumSections; ++i)
    {
        const auto y = coefficients[i] * (x + previousOutput[i]) - previousInput[i];
        previousInput[i] = x;
        previousOutput[i] = y;
        x = y;
    }
    return x;
}

/** One chain's part in runChainsOverChunk(): its samples, replaced by the chain's outputs, and its
    sections' states and coefficients. */
template <typename Sample>
struct ChainRun
{
    Sample* samples;
    Sample* previousInput;
    Sample* previousOutput;
    const double* coefficients;
    size_t numSections;
};

/** runAllPassChain() over count samples of several chains, section by section: each section's
    recurrence runs through the samples in a loop of its own, the same section of every chain in the
    same loop, so that several recurrences are in flight instead of each sample waiting for a whole
    chain. The arithmetic per sample and section is that of runAllPassChain(). */
/** Sections i and i + 1 of every chain in one loop: twice the recurrences in flight. The previous
    input of section i + 1 is always the previous output of section i (runAllPassChain() sets both
    from the same value), so the pair keeps three states per chain rather than four. */
template <typename Sample, size_t NumChains>
void runSectionPairOverChunk (const std::array<ChainRun<Sample>, NumChains>& chains, size_t i, int count) noexcept
{
    Sample xPrevious[NumChains], yPrevious[NumChains], zPrevious[NumChains];
    double first[NumChains], second[NumChains];
    for (size_t k = 0; k < NumChains; ++k)
    {
        jassert (i + 1 < chains[k].numSections);
        xPrevious[k] = chains[k].previousInput[i];
        yPrevious[k] = chains[k].previousOutput[i];
        zPrevious[k] = chains[k].previousOutput[i + 1];
        first[k] = chains[k].coefficients[i];
        second[k] = chains[k].coefficients[i + 1];
    }

    for (int n = 0; n < count; ++n)
        for (size_t k = 0; k < NumChains; ++k)
        {
            const auto input = chains[k].samples[n];
            const auto y = first[k] * (input + yPrevious[k]) - xPrevious[k];
            const auto z = second[k] * (y + zPrevious[k]) - yPrevious[k];
            xPrevious[k] = input;
            yPrevious[k] = y;
            zPrevious[k] = z;
            chains[k].samples[n] = z;
        }

    for (size_t k = 0; k < NumChains; ++k)
    {
        chains[k].previousInput[i] = xPrevious[k];
        chains[k].previousOutput[i] = yPrevious[k];
        chains[k].previousInput[i + 1] = yPrevious[k];
        chains[k].previousOutput[i + 1] = zPrevious[k];
    }
}

template <typename Sample, size_t NumChains>
void runChainsOverChunk (const std::array<ChainRun<Sample>, NumChains>& chains, int count) noexcept
{
    size_t longest = 0, shortest = chains[0].numSections;
    for (const auto& chain : chains)
    {
        longest = std::max (longest, chain.numSections);
        shortest = std::min (shortest, chain.numSections);
    }

    // Two sections per loop while every chain has both, then one at a time.
    size_t i = 0;
    for (; i + 1 < shortest; i += 2)
        runSectionPairOverChunk (chains, i, count);

    for (; i < longest; ++i)
    {
        // Sections past the end of a shorter chain pass their samples through unchanged.
        bool active[NumChains];
        Sample xPrevious[NumChains], yPrevious[NumChains];
        double coefficient[NumChains];
        for (size_t k = 0; k < NumChains; ++k)
        {
            active[k] = i < chains[k].numSections;
            xPrevious[k] = active[k] ? chains[k].previousInput[i] : Sample {};
            yPrevious[k] = active[k] ? chains[k].previousOutput[i] : Sample {};
            coefficient[k] = active[k] ? chains[k].coefficients[i] : 0.0;
        }

        const auto runSamples = [&] (auto allActive)
        {
            for (int n = 0; n < count; ++n)
                for (size_t k = 0; k < NumChains; ++k)
                {
                    if (! allActive && ! active[k])
                        continue;
                    const auto input = chains[k].samples[n];
                    yPrevious[k] = coefficient[k] * (input + yPrevious[k]) - xPrevious[k];
                    xPrevious[k] = input;
                    chains[k].samples[n] = yPrevious[k];
                }
        };

        if (std::all_of (active, active + NumChains, [] (bool a) { return a; }))
            runSamples (std::true_type {});
        else
            runSamples (std::false_type {});

        for (size_t k = 0; k < NumChains; ++k)
        {
            if (! active[k])
                continue;
            chains[k].previousInput[i] = xPrevious[k];
            chains[k].previousOutput[i] = yPrevious[k];
        }
    }
}
} // namespace

//==================================================================================================
// RBJ cookbook low- and high-pass sections (bilinear transform with pre-warping).
void FreqShift::designButterworthPair (double rate, ButterworthPair& pair, double frequencyHz, Response response) noexcept
{
    const auto fc = juce::jlimit (10.0, 0.49 * rate, frequencyHz);
    const auto w = twoPi * fc / rate;
    const auto cs = std::cos (w), sn = std::sin (w);
    const auto lowPass = response == Response::lowPass;
    const auto edge = lowPass ? (1.0 - cs) * 0.5 : (1.0 + cs) * 0.5; // b0 and b2 before normalising
    const auto middle = lowPass ? 1.0 - cs : -(1.0 + cs);             // b1 before normalising

    for (size_t i = 0; i < pair.sections.size(); ++i)
    {
        const auto alpha = sn / butterworthAlphaDivisors[i];
        const auto a0 = 1.0 + alpha;
        auto& section = pair.sections[i];
        section.b0 = edge / a0;
        section.b1 = middle / a0;
        section.b2 = edge / a0;
        section.a1 = -2.0 * cs / a0;
        section.a2 = (1.0 - alpha) / a0;
    }
}

float FreqShift::runLinkwitzRiley8 (float x, const ButterworthPair& pair, LinkwitzRileyState& state) noexcept
{
    return (float) runLinkwitzRiley8Unrounded ((double) x, pair, state.sections);
}

template <size_t NumSections>
double FreqShift::AllPassChain<NumSections>::process (double x, const std::array<double, NumSections>& coefficients) noexcept
{
    return runAllPassChain (x, previousInput, previousOutput, coefficients);
}

//==================================================================================================
float FreqShift::controlOutsideDeadZone (float position) noexcept
{
    return position >= neutralControl ? std::max (position, deadZoneHigh) : std::min (position, belowDeadZone);
}

void FreqShift::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : fallbackSampleRate;
    shiftSmoother.reset (sampleRate, rampSeconds);
    gainSmoother.reset (sampleRate, rampSeconds);
    lastCrossoverHz = -1.0f;
    reset();
}

void FreqShift::reset() noexcept
{
    std::fill (channels.begin(), channels.end(), ChannelState {});
}

void FreqShift::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = std::min (buffer.getNumChannels(), (int) channels.size());
    const auto numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const auto control = controlValue >= 0.0f ? controlValue : neutralControl;
    const auto crossover = crossoverHz > 0.0f ? crossoverHz : defaultCrossoverHz;

    if (control >= deadZoneLow && control < deadZoneHigh)
        return;

    if (std::abs (crossover - lastCrossoverHz) > 0.0001f)
    {
        designButterworthPair (sampleRate, crossoverLowPass, crossover, Response::lowPass);
        designButterworthPair (sampleRate, crossoverHighPass, crossover, Response::highPass);
        designButterworthPair (sampleRate, topLowPass, topSplitHz, Response::lowPass);
        designButterworthPair (sampleRate, topHighPass, topSplitHz, Response::highPass);
        lastCrossoverHz = crossover;
    }

    // Cubic control curve: fine steps near the centre, +-1000 Hz at the ends.
    const auto g = 2.0f * control / qfn::macroMaximum - 1.0f;
    auto shiftHz = useShiftHzOverride ? shiftHzOverride : maximumShiftHz * g * g * g;

    // The owner's overrides stay within +-1000 Hz; a shift past half the rate only aliases, and
    // its level correction (10^(-c / 20000)) would overflow for absurd values.
    const auto nyquistHz = (float) (0.5 * sampleRate);
    shiftHz = std::isfinite (shiftHz) ? juce::jlimit (-nyquistHz, nyquistHz, shiftHz) : 0.0f;
    shiftSmoother.setTargetValue (shiftHz);
    gainSmoother.setTargetValue (std::pow (10.0f, levelCorrectionDbPerHz * shiftHz / 20.0f));

    if (phaseResetRequested)
        for (int ch = 0; ch < numChannels; ++ch)
            channels[(size_t) ch].phase = resetPhase;

    auto* const* data = buffer.getArrayOfWritePointers();
    if (numChannels == 2)
    {
        // Both channels side by side in two-lane vectors; the states move there for the block.
        transferStates (channels[0], channels[1], pairState, true);
        for (int start = 0; start < numSamples; start += pairChunkLength)
            processPairChunk (pairState, data[0] + start, data[1] + start, std::min (pairChunkLength, numSamples - start));
        transferStates (channels[0], channels[1], pairState, false);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const auto phaseIncrement = (double) shiftSmoother.getNextValue() * twoPi / sampleRate;
        const auto levelCorrection = gainSmoother.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            data[ch][n] = processSample (channels[(size_t) ch], data[ch][n], phaseIncrement, levelCorrection);
    }
}

void FreqShift::advancePhase (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= twoPi)
        phase -= twoPi;
    else if (phase < 0.0)
        phase += twoPi;
    if (! (phase >= 0.0 && phase < twoPi)) // a reset phase more than one turn away
        phase = std::isfinite (phase) ? phase - twoPi * std::floor (phase / twoPi) : 0.0;
}

void FreqShift::transferStates (ChannelState& left, ChannelState& right, ChannelPairState& pair, bool toPair) noexcept
{
    const auto move = [toPair] (double& l, double& r, DoublePair& both)
    {
        if (toPair)
        {
            both = DoublePair { l, r };
        }
        else
        {
            l = both[0];
            r = both[1];
        }
    };

    const auto moveFilter = [&] (LinkwitzRileyState& l, LinkwitzRileyState& r, std::array<std::array<DoublePair, 2>, 4>& both)
    {
        for (size_t s = 0; s < 4; ++s)
            for (size_t k = 0; k < 2; ++k)
                move (l.sections[s][k], r.sections[s][k], both[s][k]);
    };
    moveFilter (left.lowBand, right.lowBand, pair.lowBand);
    moveFilter (left.shiftedBandHighPass, right.shiftedBandHighPass, pair.shiftedBandHighPass);
    moveFilter (left.shiftedBandLowPass, right.shiftedBandLowPass, pair.shiftedBandLowPass);
    moveFilter (left.topBand, right.topBand, pair.topBand);

    const auto moveChains = [&] (auto& l, auto& r, auto& both)
    {
        for (size_t c = 0; c < both.size(); ++c)
            for (size_t i = 0; i < both[c].previousInput.size(); ++i)
            {
                move (l[c].previousInput[i], r[c].previousInput[i], both[c].previousInput[i]);
                move (l[c].previousOutput[i], r[c].previousOutput[i], both[c].previousOutput[i]);
            }
    };
    moveChains (left.chainA, right.chainA, pair.chainA);
    moveChains (left.chainB, right.chainB, pair.chainB);
}

void FreqShift::processPairChunk (ChannelPairState& s, float* left, float* right, int count) noexcept
{
    jassert (count <= pairChunkLength);

    // Where processSample() narrows to float, so does this: the same values lane by lane. The steps
    // go stage by stage over the chunk rather than sample by sample: every all-pass section then runs
    // through the chunk in a loop of its own, with only its own previous output to wait for.
    const auto toFloat = [] (DoublePair v) { return __builtin_convertvector (v, FloatPair); };
    const auto toDouble = [] (FloatPair v) { return __builtin_convertvector (v, DoublePair); };
    const auto rounded = [&] (DoublePair* v)
    {
        for (int n = 0; n < count; ++n)
            v[n] = toDouble (toFloat (v[n]));
    };

    // Chains A and B of the shifted band (instance shifted) and of the unshifted bands (instance
    // unshifted) run side by side: four independent recurrences per section.
    const auto chainRuns = [] (ChannelPairState& state, size_t shifted, size_t unshifted, DoublePair* i, DoublePair* q,
                               DoublePair* a, DoublePair* b)
    {
        const auto run = [] (auto& chain, DoublePair* samples, const auto& coefficients)
        {
            return ChainRun<DoublePair> { samples, chain.previousInput.data(), chain.previousOutput.data(),
                                          coefficients.data(), coefficients.size() };
        };
        return std::array<ChainRun<DoublePair>, 4> { run (state.chainA[shifted], i, chainACoefficients),
                                                     run (state.chainB[shifted], q, chainBCoefficients),
                                                     run (state.chainA[unshifted], a, chainACoefficients),
                                                     run (state.chainB[unshifted], b, chainBCoefficients) };
    };

    DoublePair inPhase[pairChunkLength], quadrature[pairChunkLength]; // become t and w
    DoublePair unshiftedA[pairChunkLength], unshiftedB[pairChunkLength]; // become v and wb
    float levelCorrection[pairChunkLength];

    // The three splits of the input, then the shifted band's second split in a loop of its own,
    // whose filter then waits only on its own previous samples.
    for (int n = 0; n < count; ++n)
    {
        const auto in = DoublePair { (double) left[n], (double) right[n] };
        const auto low = toFloat (runLinkwitzRiley8Unrounded (in, crossoverLowPass, s.lowBand));
        const auto top = toFloat (runLinkwitzRiley8Unrounded (in, topHighPass, s.topBand));
        inPhase[n] = toDouble (toFloat (runLinkwitzRiley8Unrounded (in, crossoverHighPass, s.shiftedBandHighPass)));
        unshiftedA[n] = unshiftedB[n] = toDouble (top + low);
    }

    for (int n = 0; n < count; ++n)
    {
        inPhase[n] = toDouble (toFloat (runLinkwitzRiley8Unrounded (inPhase[n], topLowPass, s.shiftedBandLowPass)));
        quadrature[n] = inPhase[n];
    }

    // Analytic pair of the middle band; the unshifted bands through chain A and chain B once.
    runChainsOverChunk (chainRuns (s, 0, 2, inPhase, quadrature, unshiftedA, unshiftedB), count);
    for (auto* v : { inPhase, quadrature, unshiftedA, unshiftedB })
        rounded (v);

    // Complex multiplication by the oscillator.
    for (int n = 0; n < count; ++n)
    {
        const auto phaseIncrement = (double) shiftSmoother.getNextValue() * twoPi / sampleRate;
        levelCorrection[n] = gainSmoother.getNextValue();

        // The channels' oscillators run in step unless a block of one channel moved only the first:
        // then one cosine and one sine serve both.
        advancePhase (channels[0].phase, phaseIncrement);
        advancePhase (channels[1].phase, phaseIncrement);
        const auto cosLeft = std::cos (channels[0].phase), sinLeft = std::sin (channels[0].phase);
        const auto inStep = std::memcmp (&channels[1].phase, &channels[0].phase, sizeof (double)) == 0;
        const auto cs = DoublePair { cosLeft, inStep ? cosLeft : std::cos (channels[1].phase) };
        const auto sn = DoublePair { sinLeft, inStep ? sinLeft : std::sin (channels[1].phase) };

        const auto i = inPhase[n], q = quadrature[n];
        quadrature[n] = toDouble (toFloat (q * cs + i * sn));
        inPhase[n] = toDouble (toFloat (i * cs - q * sn));
    }

    // The shifted band through the chains once more, so that the difference keeps one sideband; the
    // unshifted bands a second time, to carry the same phase.
    runChainsOverChunk (chainRuns (s, 1, 3, inPhase, quadrature, unshiftedA, unshiftedB), count);

    for (int n = 0; n < count; ++n)
    {
        const auto y = (toFloat (unshiftedA[n]) - toFloat (unshiftedB[n])) * 0.5f
                       + (toFloat (inPhase[n]) - toFloat (quadrature[n])) * 0.5f * levelCorrection[n];
        left[n] = y[0];
        right[n] = y[1];
    }
}

float FreqShift::processSample (ChannelState& c, float x, double phaseIncrement, float levelCorrection) noexcept
{
    const auto low = runLinkwitzRiley8 (x, crossoverLowPass, c.lowBand);
    const auto top = runLinkwitzRiley8 (x, topHighPass, c.topBand);
    const auto mid = runLinkwitzRiley8 (runLinkwitzRiley8 (x, crossoverHighPass, c.shiftedBandHighPass),
                                        topLowPass, c.shiftedBandLowPass);

    // Analytic pair of the middle band: Q lags I by 90 degrees.
    const auto inPhase = (float) c.chainA[0].process (mid, chainACoefficients);
    const auto quadrature = (float) c.chainB[0].process (mid, chainBCoefficients);

    advancePhase (c.phase, phaseIncrement);

    const auto cs = std::cos (c.phase), sn = std::sin (c.phase);

    // Complex multiplication by the oscillator, then the chains once more so that the difference
    // below keeps one sideband only.
    const auto w = c.chainB[1].process ((float) (quadrature * cs + inPhase * sn), chainBCoefficients);
    const auto t = c.chainA[1].process ((float) (inPhase * cs - quadrature * sn), chainACoefficients);

    // The unshifted bands take the same phase as the shifted one: chain A twice.
    const auto unshifted = top + low;
    const auto v = c.chainA[3].process ((float) c.chainA[2].process (unshifted, chainACoefficients), chainACoefficients);
    const auto wb = c.chainB[3].process ((float) c.chainB[2].process (unshifted, chainBCoefficients), chainBCoefficients);

    return ((float) v - (float) wb) * 0.5f + ((float) t - (float) w) * 0.5f * levelCorrection;
}
} // namespace qfn::dsp
