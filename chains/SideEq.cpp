/*
 * Runs the side equaliser: prepare sets up the four shelves and the one-chunk scratch, reset
 * clears them and disarms, and process splits each chunk into mid and side, filters the side
 * through the shelves in series and rebuilds left and right. The armed flag links the calls:
 * process resets the filters when it leaves the idle state. prepare must come before process,
 * because process writes into the sized scratch.
 */
#include "chains/SideEq.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
void sideEqPrepare (SideEq& side, double sampleRate, int chunkSize)
{
    // The floor of 1 keeps the chunk loop in process advancing. The scratch holds exactly one
    // chunk, so no chunk can overrun it.
    side.chunkSize = std::max (1, chunkSize);
    side.sideBuffer.setSize (1, side.chunkSize);

    side.shelfA.setMode (StateVariableFilter::lowShelf);
    side.shelfB.setMode (StateVariableFilter::lowShelf);
    side.bassShelf.setMode (StateVariableFilter::lowShelf);
    side.highShelf.setMode (StateVariableFilter::highShelf);

    // The movable corner is a placeholder here; process sets it again on every active block.
    side.shelfA.setFrequencyAndQ (SideEq::movableShelfInitialHz, SideEq::shelfAQ);
    side.shelfB.setFrequencyAndQ (SideEq::movableShelfInitialHz, SideEq::shelfBQ);
    side.bassShelf.setFrequencyAndQ (SideEq::bassShelfHz, SideEq::fixedShelfQ);
    side.highShelf.setFrequencyAndQ (SideEq::highShelfHz, SideEq::fixedShelfQ);

    for (auto* filter : { &side.shelfA, &side.shelfB, &side.bassShelf, &side.highShelf })
        filter->prepare (sampleRate); // 44100 Hz when not positive

    // Leaves the equaliser disarmed, so the first active block starts from cleared filters.
    sideEqReset (side);
}

void sideEqReset (SideEq& side) noexcept
{
    for (auto* filter : { &side.shelfA, &side.shelfB, &side.bassShelf, &side.highShelf })
        filter->clearState();
    side.sideBuffer.clear(); // skipped by the buffer itself while it is marked clear
    side.armed = false;
}

void sideEqProcess (SideEq& side, juce::AudioBuffer<float>& buffer, float freqHz, float shelfDb, float bassDb, float highDb) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // A mono or empty buffer returns before the idle test, so the armed state is left as it was.
    if (buffer.getNumChannels() < 2 || numSamples < 1)
        return;

    const auto isIdle = [] (float gainDb) { return std::abs (gainDb) <= SideEq::idleThresholdDb; };
    // Disarming here makes the next active block clear the old filter state before it runs.
    if (isIdle (shelfDb) && isIdle (bassDb) && isIdle (highDb))
    {
        side.armed = false;
        return;
    }

    if (! side.armed)
    {
        sideEqReset (side);
        side.armed = true;
    }

    // The two movable shelves share the total gain: in dB their responses add.
    side.shelfA.setFrequencyAndQ (freqHz, SideEq::shelfAQ);
    side.shelfB.setFrequencyAndQ (freqHz, SideEq::shelfBQ);
    // With a shelfDb of -3, each shelf gets -1.5 dB, and the low-frequency responses add to -3 dB.
    side.shelfA.setGainDb (0.5f * shelfDb);
    side.shelfB.setGainDb (0.5f * shelfDb);
    side.bassShelf.setGainDb (bassDb);
    side.highShelf.setGainDb (highDb);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* sideSamples = side.sideBuffer.getWritePointer (0);

    // With 2500 samples and a chunkSize of 1024, the chunks are 1024, 1024 and 452 samples long.
    for (int start = 0; start < numSamples; start += side.chunkSize)
    {
        const auto count = std::min (side.chunkSize, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        for (int i = 0; i < count; ++i)
            sideSamples[i] = (l[i] - r[i]) * 0.5f;

        // The four shelves in series; those without a running ramp go through the cascade together.
        for (auto* filter : { &side.shelfA, &side.shelfB, &side.bassShelf, &side.highShelf })
        {
            // Shelves the cascade can run are queued. A shelf it cannot run first has the queued
            // ones processed, then runs alone, so the series order holds.
            if (qfn::dsp::StereoSectionCascade::canRun (*filter))
            {
                side.cascade.add (*filter, nullptr);
                continue;
            }
            side.cascade.process (sideSamples, nullptr, count);
            filter->processBlock (sideSamples, count);
        }
        // Runs any shelves still queued at the end of the series.
        side.cascade.process (sideSamples, nullptr, count);

        for (int i = 0; i < count; ++i)
        {
            const auto mid = (l[i] + r[i]) * 0.5f;
            l[i] = mid + sideSamples[i];
            r[i] = mid - sideSamples[i];
        }
    }
}
} // namespace qfn
