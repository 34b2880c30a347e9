// The host bypass ring: writing every block, and replaying the delayed input while bypassed.

#include "processor/HostBypassRing.h"

#include "dsp/RingCopy.h"

#include <algorithm>

namespace qfn
{
void HostBypassRing::prepare (int numChannels, int maximumBlockSize, int delaySamples)
{
    bypassDelaySamples = delaySamples;
    bypassRing.setSize (numChannels, maximumBlockSize + bypassDelaySamples + 1, false, true, false);
    bypassRing.clear();
    bypassWritePosition = 0;
}

bool HostBypassRing::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const auto ringChannels = std::min (bypassRing.getNumChannels(), buffer.getNumChannels());
    const auto ringLength = bypassRing.getNumSamples();
    if (ringChannels == 0 || ringLength == 0)
        return false;

    // The ring runs in every block, so releasing bypass later replays nothing stale.
    const auto numSamples = buffer.getNumSamples();
    for (int c = 0; c < ringChannels; ++c)
        qfn::dsp::copyIntoRing (bypassRing.getWritePointer (c), ringLength, bypassWritePosition, buffer.getReadPointer (c), numSamples);
    bypassWritePosition = (bypassWritePosition + numSamples) % ringLength;

    if (! bypassed)
        return false;

    // The input of bypassDelaySamples ago: the same timing as the processed signal.
    const auto readPosition = ((bypassWritePosition - bypassDelaySamples - numSamples) % ringLength + ringLength) % ringLength;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        qfn::dsp::copyOutOfRing (buffer.getWritePointer (c), bypassRing.getReadPointer (std::min (c, ringChannels - 1)), ringLength,
                                 readPosition, numSamples);
    return true;
}
} // namespace qfn
