// Switching a stage on and off without a click: the latency-matched dry copy and the blend to the stage's output.

#include "processor/BypassCrossfader.h"

#include "dsp/RingCopy.h"

#include <algorithm>

namespace qfn
{
void BypassCrossfader::prepare (double sampleRate, int maximumBlock, int numChannels, int latency, float fadeMs)
{
    const auto blockSize = std::max (1, maximumBlock);
    const auto channels = std::max (1, numChannels);

    dryCopy.setSize (channels, blockSize, false, false, true);
    dryCopy.clear();

    latencySamples = std::max (0, latency);
    delayRing.setSize (channels, blockSize + latencySamples + 1, false, false, true);
    delayRing.clear();

    writePosition = 0;
    ramping = false;
    snapNext = true;
    current = target = 0.0f;

    const auto fadeSamples = (float) ((double) fadeMs * 0.001 * sampleRate);
    step = fadeSamples > 1.0f ? 1.0f / fadeSamples : 1.0f; // a fade of 1 sample or less (or NaN) switches at once
}

int BypassCrossfader::copyChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return std::min (buffer.getNumChannels(), dryCopy.getNumChannels());
}

bool BypassCrossfader::begin (juce::AudioBuffer<float>& buffer, bool on) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto channels = copyChannels (buffer);

    target = on ? 1.0f : 0.0f;

    // A block longer than prepared (owners normally slice them) leaves no room for the copy a blend
    // needs, and growing it here would allocate: such a block switches at once instead of fading.
    const auto fitsCopy = numSamples <= dryCopy.getNumSamples();
    if (snapNext || ! fitsCopy)
    {
        current = target;
        snapNext = false;
    }

    ramping = current != target;

    const auto active = on || current > 0.0f;
    justActivated = active && ! wasActive;
    wasActive = active;

    if (latencySamples == 0)
    {
        if (! active)
        {
            ramping = false;
            return false;
        }
        if (ramping)
            for (int c = 0; c < channels; ++c)
                dryCopy.copyFrom (c, 0, buffer, c, 0, numSamples);
        return true;
    }

    // The delay line runs in every block, active or not, so the delayed copy never jumps. An
    // over-long block that skips the stage is delayed in place; one that runs it needs no copy.
    // Each piece of at most the prepared block is stored first and then read latencySamples back: the
    // ring is longer than a piece plus the latency, so no read meets a sample this piece overwrote,
    // and a delay in place reads only what the piece has already stored.
    const auto ringLength = delayRing.getNumSamples();
    const auto pieceLength = std::max (1, dryCopy.getNumSamples());
    for (int c = 0; c < channels; ++c)
    {
        const auto* in = buffer.getReadPointer (c);
        auto* ring = delayRing.getWritePointer (c);
        auto* delayed = fitsCopy ? dryCopy.getWritePointer (c) : (active ? nullptr : buffer.getWritePointer (c));
        auto w = writePosition;
        for (int start = 0; start < numSamples; start += pieceLength)
        {
            const auto length = std::min (pieceLength, numSamples - start);
            qfn::dsp::copyIntoRing (ring, ringLength, w, in + start, length);
            if (delayed != nullptr)
                qfn::dsp::copyOutOfRing (delayed + start, ring, ringLength, (w - latencySamples + ringLength) % ringLength, length);
            w = (w + length) % ringLength;
        }
    }
    writePosition = (int) (((long long) writePosition + numSamples) % ringLength);

    if (! active)
    {
        if (fitsCopy)
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, dryCopy, c, 0, numSamples);
        ramping = false;
        return false;
    }
    return true;
}

void BypassCrossfader::end (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! ramping)
        return;

    const auto numSamples = buffer.getNumSamples();
    const auto channels = copyChannels (buffer);

    // One step toward the target per sample, never past it; the first sample already carries a step.
    const auto advance = [this] (float g) noexcept
    { return target > g ? std::min (g + step, target) : std::max (g - step, target); };

    auto g = current;
    if (channels == 0)
    {
        for (int n = 0; n < numSamples; ++n)
            g = advance (g);
    }

    for (int c = 0; c < channels; ++c)
    {
        const auto* dry = dryCopy.getReadPointer (c);
        auto* out = buffer.getWritePointer (c);
        g = current;
        for (int n = 0; n < numSamples; ++n)
        {
            g = advance (g);
            out[n] = dry[n] + (out[n] - dry[n]) * g;
        }
    }

    current = g;
}
} // namespace qfn
