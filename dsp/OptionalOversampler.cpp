#include "dsp/OptionalOversampler.h"

#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr int largestOrder = 4; // 16x, the most juce::dsp::Oversampling offers
}

void OptionalOversampler::prepare (int order, int numChannels, int newMaxBlockSize)
{
    maxBlockSize = std::max (1, newMaxBlockSize);
    const auto stages = std::min (order, largestOrder);
    factor = stages > 0 ? 1 << stages : 1;

    oversampler.reset();
    if (stages <= 0)
        return;

    oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) (numChannels > 0 ? numChannels : 2),
                                                                    (size_t) stages,
                                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                    true, false);
    oversampler->initProcessing ((size_t) maxBlockSize);
}

void OptionalOversampler::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
}

int OptionalOversampler::getLatencySamples() const noexcept
{
    return oversampler != nullptr ? (int) std::ceil (oversampler->getLatencyInSamples()) : 0;
}
} // namespace qfn::dsp
