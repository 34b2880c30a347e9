// The editor's one animation clock: the frame's time, and the animations called once per frame.

#include "ui/controls/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
// An animation that is still on a clock's list takes itself off, so the clock never calls it after
// it is destroyed. The weak reference reads null once that clock is gone, and then nothing is
// done.
FrameClock::Animation::~Animation()
{
    if (auto* joined = joinedClock.get())
        joined->stopAnimating (*this);
}

FrameClock::~FrameClock()
{
    // Each listed animation loses its back-reference here, so its later destructor does not call
    // stopAnimating on a dead clock. Null slots left by a frame are skipped.
    for (auto* animation : animations)
        if (animation != nullptr)
            animation->joinedClock = nullptr;

    // Clearing the weak-reference master makes every remaining WeakReference to this clock read
    // null.
    masterReference.clear();
}

void FrameClock::advanceTo (std::int64_t nowMs)
{
    // Time must never run backwards, because Tweens measure their steps from the frame time. The
    // assertion only checks this in debug builds; a release build accepts an earlier time.
    jassert (nowMs >= frameMs);
    frameMs = nowMs;

    // By index, and only over those on the list when the frame began: an animation may leave or
    // join (its own or another's) during its call.
    const juce::ScopedValueSetter<bool> duringFrame (inFrame, true);
    const auto count = animations.size();

    for (size_t i = 0; i < count; ++i)
    {
        auto* animation = animations[i];
        if (animation == nullptr)
            continue;

        // The slot is cleared only while it still holds this animation. If the animation stopped
        // itself during its call, stopAnimating has already nulled the slot. If it also rejoined,
        // its new entry sits past count and stays on the list.
        if (! animation->advanceAnimation (nowMs) && animations[i] == animation)
        {
            animation->joinedClock = nullptr;
            animations[i] = nullptr;
        }
    }

    // One pass removes both kinds of empty slot: those of animations at rest and those nulled by
    // stopAnimating during the frame.
    animations.erase (std::remove (animations.begin(), animations.end(), nullptr), animations.end());
}

void FrameClock::startAnimating (Animation& animation)
{
    // The animation is already on this clock, so adding it again would give it two calls per
    // frame.
    if (animation.joinedClock == this)
        return;

    // An animation belongs to at most one clock at a time.
    if (auto* other = animation.joinedClock.get())
        other->stopAnimating (animation);

    animations.push_back (&animation);
    animation.joinedClock = this;
}

void FrameClock::stopAnimating (Animation& animation) noexcept
{
    const auto found = std::find (animations.begin(), animations.end(), &animation);
    if (found == animations.end())
        return;

    animation.joinedClock = nullptr;

    // Erasing mid-frame would shift the indices the advanceTo loop is walking.
    if (inFrame)
        *found = nullptr; // the running frame compacts the list when it ends
    else
        animations.erase (found);
}

//==============================================================================
FrameClock* FrameClock::findFor (const juce::Component& component) noexcept
{
    // The clock is looked up again on each call and not cached, so reparenting a control moves it
    // to the new owner's clock.
    if (auto* owner = component.findParentComponentOfClass<Owner>())
        return &owner->getFrameClock();

    return nullptr;
}

void FrameClock::startTween (Tween& tween, bool runForward, bool snap, const juce::Component& owner) noexcept
{
    if (const auto* clock = findFor (owner))
        tween.start (runForward, snap, clock->nowMs());
    else
        tween.start (runForward, true, tween.lastUpdateMs);
}

float FrameClock::advanceTween (Tween& tween, const juce::Component& owner) noexcept
{
    if (const auto* clock = findFor (owner))
        return tween.advance (clock->nowMs());

    // Restarting snapped in the current direction puts the Tween at the end it was heading toward.
    tween.start (tween.forward, true, tween.lastUpdateMs);
    return tween.getValue();
}

bool FrameClock::startAnimatingOn (const juce::Component& owner, Animation& animation)
{
    auto* clock = findFor (owner);
    if (clock == nullptr)
        return false;

    clock->startAnimating (animation);
    return true;
}

std::int64_t FrameClock::millisecondsFromSeconds (double seconds) noexcept
{
    // For example, 0.0166 s rounds to 17 ms and 1.5 s gives 1500 ms.
    return (std::int64_t) std::llround (seconds * 1000.0);
}
} // namespace qfn
