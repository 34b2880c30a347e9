// The SHIFT stash: one knob position per SHIFT mode, switched when the mode changes on any thread.

#pragma once

#include "processor/ShiftControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qfn
{
/** Keeps the SHIFT knob position last used in free and in sync mode. When "shift_sync" changes, it
    stores the position of the mode being left and brings back the one last used in the mode being
    entered, if that mode was ever left.

    Threads: "shift_sync" may change on any thread; the knob moves only on the message thread (an
    editor may be showing it), so a change from another thread is posted there. Preset loads and
    state restores bracket themselves with beginLoad / endLoad, during which a change of mode is
    ignored. The positions are relaxed atomics: a state save on a host thread reads them while the
    message thread may write them, and accepts a value one update old. */
class ShiftStash : private juce::AudioProcessorValueTreeState::Listener,
                   private juce::AsyncUpdater
{
public:
    enum class Mode
    {
        free,
        sync
    };

    /** Listens to "shift_sync" of the tree, which must outlive the stash, and starts in its mode.
        Message thread. */
    explicit ShiftStash (juce::AudioProcessorValueTreeState& parameters);
    ~ShiftStash() override;

    /** Applies a change of the SHIFT mode, if there was one since the last. Message thread. */
    void switchShiftStash();

    /** Counts a preset load or state restore in progress; loads may overlap on different threads. */
    void beginLoad() noexcept;

    /** Ends one load; never counts below 0, so an end without its beginning hides no later load. */
    void endLoad() noexcept;

    /** After a load: takes the loaded mode as the current one without switching, and drops a switch
        posted before the load, which must not act on the loaded knob. */
    void adoptCurrentMode();

    /** True while a change of mode from another thread waits for the message thread. */
    bool isSwitchPending() const noexcept { return isUpdatePending(); }

    /** The knob position (0..127) last used in a mode; 64 until the mode was first left. */
    float getStoredPosition (Mode) const noexcept;
    void setStoredPosition (Mode, float position) noexcept;

    /** Whether a mode was ever left: only then does entering it bring its position back. */
    bool wasLeft (Mode) const noexcept;
    void setWasLeft (Mode, bool) noexcept;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    bool isShiftSyncOn() const noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<float>* shiftValue = nullptr;
    std::atomic<float>* shiftSyncValue = nullptr;

    std::atomic<float> shiftStashFree { shiftKnobCentre }, shiftStashSync { shiftKnobCentre };
    std::atomic<bool> shiftStashFreeSeen { false }, shiftStashSyncSeen { false };

    /** The SHIFT mode the stash last acted on. */
    std::atomic<bool> shiftSyncActive { false };

    /** The number of preset loads and state restores in progress (a host may restore a state on its
        own thread while a preset loads on the message thread): the stash ignores "shift_sync" while
        any runs, so the first one to end must not re-enable it for the other. */
    std::atomic<int> loadsInProgress { 0 };

    JUCE_DECLARE_NON_COPYABLE (ShiftStash)
};
} // namespace qfn
