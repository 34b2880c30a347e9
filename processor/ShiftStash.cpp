// The SHIFT stash: following "shift_sync" across threads and swapping the knob's position per mode.

#include "processor/ShiftStash.h"

#include "processor/ParameterIds.h"

namespace qfn
{
namespace
{
// Every access here is relaxed: each atomic is read or written on its own, and readers accept a
// value one update old.
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

ShiftStash::ShiftStash (juce::AudioProcessorValueTreeState& tree)
    : parameters (tree),
      shiftValue (tree.getRawParameterValue (ids::shift)),
      shiftSyncValue (tree.getRawParameterValue (ids::shiftSync))
{
    // Starts from the tree's current mode, so the first switch compares against the real mode
    // rather than the default false.
    shiftSyncActive.store (isShiftSyncOn(), relaxed);
    parameters.addParameterListener (ids::shiftSync, this);
}

ShiftStash::~ShiftStash()
{
    parameters.removeParameterListener (ids::shiftSync, this);
    // Drops a switch still posted, so none runs after the listener is gone.
    cancelPendingUpdate();
}

bool ShiftStash::isShiftSyncOn() const noexcept
{
    return shiftSyncValue != nullptr && shiftSyncValue->load (relaxed) > 0.5f;
}

void ShiftStash::parameterChanged (const juce::String& parameterID, float)
{
    // While a load runs, mode changes are ignored; adoptCurrentMode takes the loaded mode
    // afterwards.
    if (parameterID != ids::shiftSync || loadsInProgress.load (relaxed) > 0)
        return;

    // The stash moves the SHIFT knob, which an editor may be showing: only the message thread may
    // do that. Host automation arrives on other threads, so it is posted instead.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager, the change is also posted.
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        switchShiftStash();
    else
        triggerAsyncUpdate();
}

void ShiftStash::handleAsyncUpdate()
{
    switchShiftStash();
}

void ShiftStash::switchShiftStash()
{
    const auto enteringSync = isShiftSyncOn();
    const auto leavingSync = shiftSyncActive.load (relaxed);
    // Nothing to do when the mode equals the one last acted on, so a direct call and a later
    // posted one switch only once.
    if (enteringSync == leavingSync)
        return;

    if (auto* shift = parameters.getParameter (ids::shift))
    {
        const auto current = shiftValue != nullptr ? shiftValue->load (relaxed) : shiftKnobCentre;
        auto& leftStash = leavingSync ? shiftStashSync : shiftStashFree;
        auto& leftSeen = leavingSync ? shiftStashSyncSeen : shiftStashFreeSeen;
        leftStash.store (current, relaxed);
        leftSeen.store (true, relaxed);

        const auto& enteredStash = enteringSync ? shiftStashSync : shiftStashFree;
        const auto& enteredSeen = enteringSync ? shiftStashSyncSeen : shiftStashFreeSeen;
        // An entered mode never left keeps the knob where it is. For example, with free at 80, the
        // first entry to sync stores 80 for free and leaves the knob at 80; returning to free
        // restores 80.
        if (enteredSeen.load (relaxed))
            shift->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, shift->convertTo0to1 (enteredStash.load (relaxed))));
    }

    // Recorded even when the SHIFT parameter is missing, so the same change is not applied twice.
    shiftSyncActive.store (enteringSync, relaxed);
}

void ShiftStash::beginLoad() noexcept
{
    loadsInProgress.fetch_add (1, relaxed);
}

void ShiftStash::endLoad() noexcept
{
    // Never below 0: an end without its beginning must not hide the next load.
    auto count = loadsInProgress.load (relaxed);
    // On failure compare_exchange_weak reloads count, so the loop retries with the current value
    // and stops once it is 0.
    while (count > 0 && ! loadsInProgress.compare_exchange_weak (count, count - 1, relaxed))
    {
    }
}

void ShiftStash::adoptCurrentMode()
{
    shiftSyncActive.store (isShiftSyncOn(), relaxed);
    // A switch posted before the load would compare the loaded mode against an outdated one.
    cancelPendingUpdate();
}

float ShiftStash::getStoredPosition (Mode mode) const noexcept
{
    return (mode == Mode::sync ? shiftStashSync : shiftStashFree).load (relaxed);
}

void ShiftStash::setStoredPosition (Mode mode, float position) noexcept
{
    (mode == Mode::sync ? shiftStashSync : shiftStashFree).store (position, relaxed);
}

bool ShiftStash::wasLeft (Mode mode) const noexcept
{
    return (mode == Mode::sync ? shiftStashSyncSeen : shiftStashFreeSeen).load (relaxed);
}

void ShiftStash::setWasLeft (Mode mode, bool left) noexcept
{
    (mode == Mode::sync ? shiftStashSyncSeen : shiftStashFreeSeen).store (left, relaxed);
}
} // namespace qfn
