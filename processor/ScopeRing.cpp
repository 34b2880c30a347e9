#include "processor/ScopeRing.h"

ScopeRing::ScopeRing() noexcept
{
    for (auto& sample : samples)
        sample.store (0.0f, std::memory_order_relaxed);
}

void ScopeRing::push (const juce::AudioBuffer<float>& buffer, int numSamples, int tap) noexcept
{
    const auto selected = selectedTap.load (std::memory_order_relaxed);
    if (tap != selected || tap == none)
        return;

    if (selected != lastTap)
    {
        lastTap = selected;
        for (auto& sample : samples)
            sample.store (0.0f, std::memory_order_relaxed);
        writeCount.store (0, std::memory_order_release);
    }

    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    const auto count = std::min (numSamples, maximumSamplesPerPush);
    const auto start = numSamples - count;
    const auto* left = buffer.getReadPointer (0, start);
    const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0, start);

    auto position = writeCount.load (std::memory_order_relaxed);
    for (int n = 0; n < count; ++n)
        samples[(position + (std::uint32_t) n) & mask].store (0.5f * left[n] + 0.5f * right[n], std::memory_order_relaxed);

    writeCount.store (position + (std::uint32_t) count, std::memory_order_release);
}

void ScopeRing::copyLatest (float* destination, int count) const noexcept
{
    count = juce::jlimit (0, size, count);
    const auto newestEnd = getWriteCount();
    for (int n = 0; n < count; ++n)
        destination[n] = getSample (newestEnd - (std::uint32_t) (count - n));
}
