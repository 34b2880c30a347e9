// The analyser's sample ring: lock-free recording of the selected tap, starting afresh whenever the tap changes.

#include "processor/ScopeRing.h"

namespace qfn
{
ScopeRing::ScopeRing() noexcept
{
    for (auto& sample : samples)
        sample.store (0.0f, std::memory_order_relaxed);
}

void ScopeRing::setSelectedTap (int tap) noexcept
{
    if (tap == selectedTap.load (std::memory_order_relaxed))
        return;

    // The tap first, then the count of changes that publishes it: a writer that sees the new count
    // sees this tap (or a later one, whose own count it will see on a later push).
    selectedTap.store (tap, std::memory_order_relaxed);
    selection.store (selection.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

std::uint32_t ScopeRing::getWriteCount() const noexcept
{
    // The writer publishes a new recording after clearing the count, so once the recording matches
    // the selection the count read below belongs to it.
    if (recordedSelection.load (std::memory_order_acquire) != selection.load (std::memory_order_relaxed))
        return 0;
    return writeCount.load (std::memory_order_acquire);
}

void ScopeRing::push (const juce::AudioBuffer<float>& buffer, int numSamples, int tap) noexcept
{
    const auto currentSelection = selection.load (std::memory_order_acquire);
    const auto selected = selectedTap.load (std::memory_order_relaxed);
    if (tap != selected || tap == none)
        return;

    if (currentSelection != lastSelection)
    {
        // Count first, then the samples, then the recording's mark: a reader that sees the mark
        // sees the cleared ring.
        lastSelection = currentSelection;
        writeCount.store (0, std::memory_order_release);
        for (auto& sample : samples)
            sample.store (0.0f, std::memory_order_relaxed);
        recordedSelection.store (currentSelection, std::memory_order_release);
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
} // namespace qfn
