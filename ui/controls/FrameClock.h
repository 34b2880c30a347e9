#pragma once

#include "ui/controls/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace qfn
{
/** The one clock the animations of the editor's controls run on. It holds the time of the current frame in
    milliseconds and, once per frame, calls the animations that asked for frames while they still
    move. It has no timer of its own: its owner (the editor) moves it from its frame with the frame's
    time (advanceTo), so a test that drives the editor's frames drives every animation with them,
    and nothing moves between two frames.

    Controls find the clock up their parent chain: the nearest parent that is a FrameClock::Owner
    (findFor), looked up when they need it, so no control needs wiring of its own. A control with
    no owner above it (alone in a test, or taken out of the editor) gets no frames: its Tweens
    snap to the end they run toward on start and on advance (startTween, advanceTween), and it asks
    for no frames, so it shows every change at once and at rest.

    Message thread only. */
class FrameClock
{
public:
    /** What owns a clock: the controls below it animate on it. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual FrameClock& getFrameClock() noexcept = 0;
    };

    /** Something that moves with the frames: once joined (startAnimating) it is called on every
        frame until it says it is at rest. It leaves its clock when it is destroyed; a clock that
        goes first lets its animations go. */
    class Animation
    {
    public:
        Animation() = default;
        virtual ~Animation();

        /** One frame at `nowMs`: advance and ask for repaints. Returns true while still moving;
            false leaves the clock (after this frame's work is done). */
        virtual bool advanceAnimation (std::int64_t nowMs) = 0;

        /** True while the animation is on a clock's list, waiting for its next frame. */
        bool isAnimating() const noexcept { return joinedClock != nullptr; }

    private:
        friend class FrameClock;
        juce::WeakReference<FrameClock> joinedClock; // while it is on that clock's list

        JUCE_DECLARE_NON_COPYABLE (Animation)
    };

    /** A clock at `startMs`, with no animations. */
    explicit FrameClock (std::int64_t startMs = 0) noexcept : frameMs (startMs) {}
    ~FrameClock();

    /** The time of the current frame, ms. Between two frames it stands still. */
    std::int64_t nowMs() const noexcept { return frameMs; }

    /** One frame: the time becomes `nowMs` (not earlier than the last frame's: the Tweens measure
        their steps from it) and every animation on the list is advanced once, in the
        order they joined; those that are at rest leave. An animation that joins during the frame
        gets its first call on the next one. */
    void advanceTo (std::int64_t nowMs);

    /** Puts `animation` on the list (leaving any other clock first); nothing when it is on it. */
    void startAnimating (Animation& animation);

    /** Takes `animation` off the list; nothing when it is not on it. */
    void stopAnimating (Animation& animation) noexcept;

    //==============================================================================
    /** The clock of the nearest parent of `component` that is an Owner, or null. */
    static FrameClock* findFor (const juce::Component& component) noexcept;

    /** Tween::start on the clock above `owner` at its frame time; with no clock above it the Tween
        snaps to the end of that direction. */
    static void startTween (Tween& tween, bool runForward, bool snap, const juce::Component& owner) noexcept;

    /** Tween::advance to the frame time of the clock above `owner`; with no clock above it the Tween
        snaps to the end it runs toward. Returns the Tween's value. */
    static float advanceTween (Tween& tween, const juce::Component& owner) noexcept;

    /** Puts `animation` on the clock above `owner`; false (and nothing happens) when there is
        none. */
    static bool startAnimatingOn (const juce::Component& owner, Animation& animation);

    /** Milliseconds for a time in seconds, rounded to the nearest: the editor's frames are timed in
        seconds. */
    static std::int64_t millisecondsFromSeconds (double seconds) noexcept;

private:
    std::int64_t frameMs;
    std::vector<Animation*> animations; // null where one left during a frame
    bool inFrame = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FrameClock)
    JUCE_DECLARE_NON_COPYABLE (FrameClock)
};
} // namespace qfn
