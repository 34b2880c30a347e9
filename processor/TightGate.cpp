// The TIGHT gate: fast and slow levels of the side chain, and the gain reduction that tightens the tails.

#include "processor/TightGate.h"

#include "dsp/FastMaths.h"
#include "dsp/ModuleSupport.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
namespace
{
constexpr double fallbackFollowerRate = 44100.0;
constexpr float floorDb = -120.0f;
constexpr float openWithinDb = 8.0f;   // reopen when the fast level is within 8 dB of the slow one
constexpr float closeBelowDb = 14.0f;  // close when it is more than 14 dB below
constexpr float silenceDb = -100.0f;   // reductions at or below this are silence
constexpr double enableFadeSeconds = 0.05;
constexpr double openSeconds = 0.002;  // 72 dB of recovery in 2 ms
} // namespace

void TightGate::prepare (double rate) noexcept
{
    const auto followerRate = rate > 0.0 ? rate : fallbackFollowerRate;
    fastFollower.prepare (followerRate, qfn::dsp::EnvelopeFollower::peak, 0.1f, 50.0f);
    slowFollower.prepare (followerRate, qfn::dsp::EnvelopeFollower::peak, 0.5f, 8000.0f);

    const auto r = std::max (rate, 1.0);
    historyStep = std::max (1, (int) std::floor (r / 100.0));
    refallDb = 3.0f;
    sampleRate = (float) r;
    steadyLimit = (int) std::floor (r);
    openRate = (float) (-closedGainDb / std::max (r * openSeconds, 1.0));

    enableFade.reset (rate, enableFadeSeconds);
    reset();
}

void TightGate::reset() noexcept
{
    fastFollower.reset();
    slowFollower.reset();
    std::fill (std::begin (history), std::end (history), 0.0f);
    historyIndex = 0;
    historyCount = 0;
    gainDb = 0.0f;
    open = true;
    running = false;
    steadySamples = 0;
    enableFade.setCurrentAndTargetValue (0.0f);
}

float TightGate::levelDb (float envelope) noexcept
{
    return envelope > 0.0f ? std::max (qfn::dsp::decibelsPerOctave * qfn::dsp::fastLog2 (envelope), floorDb) : floorDb;
}

void TightGate::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& sideChain, float amount) noexcept
{
    if (! running)
    {
        reset();
        running = true;
    }

    const auto t = amount > 0.0f ? std::min (amount, 1.0f) : 0.0f; // NaN counts as 0
    enableFade.setTargetValue (t > 0.0f ? 1.0f : 0.0f);

    // 8 dB/s as the amount approaches 0, 400 dB/s at 1: 8 * 50^(t^0.45), per sample.
    closeRate = 8.0f * std::pow (50.0f, std::pow (t, 0.45f)) / sampleRate;

    const auto sideChannels = sideChain.getNumChannels();
    const auto* detectA = sideChannels > 0 ? sideChain.getReadPointer (0) : nullptr;
    const auto* detectB = (sideChannels > 1 && buffer.getNumChannels() > 1) ? sideChain.getReadPointer (1) : detectA;
    const auto sideSamples = sideChain.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        const auto x = (detectA != nullptr && j < sideSamples) ? std::max (std::abs (detectA[j]), std::abs (detectB[j])) : 0.0f;

        const auto slowDb = levelDb (slowFollower.processSample (x));
        const auto fastDb = levelDb (fastFollower.processSample (x));

        if (fastDb > slowDb - openWithinDb)
            open = true;
        else if (fastDb < slowDb - closeBelowDb)
            open = false;

        if (++historyCount >= historyStep)
        {
            historyCount = 0;
            historyIndex = (historyIndex + 1) % historySize;
            history[historyIndex] = fastDb;
        }
        const auto oldestDb = history[(historyIndex + 1) % historySize];

        // A closed gate on a level that fell less than refallDb over the last second: a held sound.
        if (! open && oldestDb - fastDb < refallDb)
        {
            if (++steadySamples >= steadyLimit)
            {
                slowFollower.reset(); // the slow level restarts from the present sound
                open = true;
                steadySamples = 0;
            }
        }
        else
        {
            steadySamples = 0;
        }

        if (open)
            gainDb = std::min (gainDb + openRate, 0.0f);
        else
            gainDb = std::max (gainDb - closeRate, closedGainDb);

        const auto reductionDb = enableFade.getNextValue() * gainDb;
        const auto gain = reductionDb > silenceDb ? qfn::dsp::fastExp2 (reductionDb * qfn::dsp::octavesPerDecibel) : 0.0f;

        for (int c = 0; c < numChannels; ++c)
            channels[c][j] *= gain;
    }
}
} // namespace qfn
