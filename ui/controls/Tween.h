#pragma once

#include <cstdint>

namespace qfn
{
/** Easing curves of a Tween, stored as 32-bit integers. A stored value outside this list eases
    linearly. */
enum class TweenEasing : std::int32_t
{
    linear = 0,
    sineIn = 1,
    sineOut = 2,
    sineInOut = 3,
    cubicOut = 4,
    quarticOut = 5,
    backOut = 6, // overshoots above 1 near the end (peak about 1.10 at s = 0.58)
    backIn = 7   // dips below 0 near the start
};

/** sin (2 pi x) by a polynomial in (0.5 - x): exact at x = 0, 0.25, 0.5, 0.75 and 1 to float
    precision and cheap enough for every animation frame. Outside 0..1 it is still the same
    polynomial, not a periodic sine (at x = -0.25 it gives about -1.011). */
float fastSine (float x) noexcept;

/** The eased fraction e(s) of `kind` for a run parameter s in 0..1 (not clamped: the back curves
    leave 0..1). */
float easedFraction (TweenEasing kind, float s) noexcept;

/** A value animated between `from` and `to`, driven by its owner on the owner's clock: the owner
    sets the fields, calls start() to pick a direction and advance() on every frame, each with the
    time of that clock (the editor's FrameClock). It has no clock, timer or callback of its own. A
    run toward `to` eases with `easeForward`; a run back toward `from` eases with `easeBackward`
    over its own curve (not a mirror of the forward curve). */
struct Tween
{
    float from = 0.0f;
    float to = 1.0f;
    int durationMs = 0;             // a full run from progress 0 to 1; up to 0 jumps in one advance
    std::int64_t lastUpdateMs = 0;  // the owner's time at the last start() or advance()
    TweenEasing easeForward = TweenEasing::linear;
    TweenEasing easeBackward = TweenEasing::linear;
    bool forward = false;           // true runs toward progress 1
    float progress = 0.0f;          // 0..1

    /** Sets the direction and measures the next step from `nowMs`; `snap` jumps to the end of that
        direction. */
    void start (bool runForward, bool snap, std::int64_t nowMs) noexcept;

    /** Moves the progress by the time from the last start() or advance() to `nowMs` and returns
        getValue(). */
    float advance (std::int64_t nowMs) noexcept;

    /** The eased value at the current progress; `from` whenever progress is 0, in either direction. */
    float getValue() const noexcept;

    /** True when the progress has reached the end the Tween runs toward (1 forward, 0 backward). */
    bool isAtRest() const noexcept { return forward ? progress >= 1.0f : progress <= 0.0f; }

    /** A Tween from 0 to 1 at rest at 0, with the given run time and easing in each direction. */
    static Tween fromZeroToOne (int durationMs, TweenEasing forwardEasing, TweenEasing backwardEasing) noexcept
    {
        Tween tween;
        tween.durationMs = durationMs;
        tween.easeForward = forwardEasing;
        tween.easeBackward = backwardEasing;
        return tween;
    }
};
} // namespace qfn
