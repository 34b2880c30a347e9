#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace qfn
{
/** A mono ring of the most recent samples at one of three points of the signal flow, for the
    editor's spectrum analyser.

    One writer (the audio thread, push()) and one reader (the editor's timer, which also selects the
    tap), without a lock: the counter, the tap and the samples are atomics, so a reader sees each value
    whole but may see a block half written.

    Every change of the selected tap starts a new recording: the audio thread clears the ring on its
    next push of that tap, and until then the reader sees no samples at all (getWriteCount() is 0),
    so what was recorded from an earlier tap, or before the tap was last switched off, is never read
    as the new tap's signal, also while no audio runs. */
class ScopeRing
{
public:
    enum Tap
    {
        none = 0,
        afterInputEq = 1,
        afterOutputEq = 2,
        dryAfterEq = 3
    };

    static constexpr int size = 8192;                 // a power of two: indices are masked
    static constexpr int maximumSamplesPerPush = 4096;

    ScopeRing() noexcept;

    /** Audio thread: records the mid signal 0.5 (left + right) of the first numSamples samples when tap
        is the selected one (at most the last 4096 of them). The first push after a change of the
        selected tap clears the ring and restarts the count. A mono buffer is recorded as it is. */
    void push (const juce::AudioBuffer<float>& buffer, int numSamples, int tap) noexcept;

    /** Editor: selects the tap to record (see Tap; 0 records nothing). A change makes the ring read
        empty until the audio thread has started recording the new tap. */
    void setSelectedTap (int tap) noexcept;
    int getSelectedTap() const noexcept { return selectedTap.load (std::memory_order_relaxed); }

    /** Samples of the selected tap written since its recording started, modulo 2^32; the newest is
        at index writeCount - 1. 0 until the audio thread has started recording the tap selected
        last. */
    std::uint32_t getWriteCount() const noexcept;

    /** The sample at a ring index (masked to the ring). */
    float getSample (std::uint32_t index) const noexcept
    {
        return samples[index & mask].load (std::memory_order_relaxed);
    }

    /** Editor: copies the newest count samples (at most the ring size), oldest first. */
    void copyLatest (float* destination, int count) const noexcept;

private:
    static constexpr std::uint32_t mask = size - 1;

    std::atomic<std::uint32_t> writeCount { 0 };
    std::atomic<int> selectedTap { none };
    std::atomic<std::uint32_t> selection { 0 };         // editor: counts the changes of selectedTap
    std::atomic<std::uint32_t> recordedSelection { 0 }; // audio: the selection the ring holds samples of
    std::uint32_t lastSelection = 0;                    // audio thread only
    std::array<std::atomic<float>, size> samples;
};
} // namespace qfn
