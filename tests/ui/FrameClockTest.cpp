#include <gtest/gtest.h>

#include "support/FrameClockHost.h"
#include "ui/controls/FrameClock.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{
using qfn::FrameClock;
using qfn::Tween;
using qfn::TweenEasing;

/** Records the times of its frames and stays on the clock for `framesToRun` of them; `onFrame`
    runs inside each. */
struct CountingAnimation : FrameClock::Animation
{
    explicit CountingAnimation (int frameCount = 1000) : framesToRun (frameCount) {}

    bool advanceAnimation (std::int64_t nowMs) override
    {
        frames.push_back (nowMs);
        if (onFrame)
            onFrame();
        return (int) frames.size() < framesToRun;
    }

    int framesToRun;
    std::vector<std::int64_t> frames;
    std::function<void()> onFrame;
};

TEST (FrameClock, CallsEachAnimationOncePerFrameWithItsTimeUntilItRests)
{
    FrameClock clock (500);
    CountingAnimation twoFrames (2), longRunning;
    EXPECT_EQ (clock.nowMs(), 500);

    clock.startAnimating (twoFrames);
    clock.startAnimating (longRunning);
    clock.startAnimating (twoFrames); // already on: no second call per frame

    clock.advanceTo (516);
    clock.advanceTo (540);
    clock.advanceTo (556);
    EXPECT_EQ (twoFrames.frames, (std::vector<std::int64_t> { 516, 540 })); // its second frame said "at rest"
    EXPECT_FALSE (twoFrames.isAnimating());
    EXPECT_EQ (longRunning.frames, (std::vector<std::int64_t> { 516, 540, 556 }));

    clock.stopAnimating (longRunning);
    clock.stopAnimating (longRunning); // not on it: nothing
    clock.advanceTo (572);
    EXPECT_EQ (longRunning.frames.size(), 3u);
    EXPECT_EQ (clock.nowMs(), 572);
}

TEST (FrameClock, AnimationsMayLeaveOrJoinDuringAFrame)
{
    FrameClock clock;
    CountingAnimation first, second, third, joiner;

    // The first takes the second off and brings a new one on: the second is not called in this
    // frame, the new one from the next frame on.
    first.onFrame = [&]
    {
        if (first.frames.size() == 1)
        {
            clock.stopAnimating (second);
            clock.startAnimating (joiner);
        }
    };
    // The third takes itself off while it is being called.
    third.onFrame = [&] { clock.stopAnimating (third); };

    for (auto* a : { &first, &second, &third })
        clock.startAnimating (*a);

    clock.advanceTo (16);
    EXPECT_EQ (first.frames.size(), 1u);
    EXPECT_TRUE (second.frames.empty());
    EXPECT_EQ (third.frames.size(), 1u);
    EXPECT_TRUE (joiner.frames.empty());

    // Left on the clock: the first and the one that joined.
    clock.advanceTo (32);
    EXPECT_EQ (first.frames.size(), 2u);
    EXPECT_TRUE (second.frames.empty());
    EXPECT_EQ (third.frames.size(), 1u);
    EXPECT_EQ (joiner.frames, std::vector<std::int64_t> { 32 });
}

TEST (FrameClock, EitherOfClockAndAnimationMayGoFirst)
{
    auto animation = std::make_unique<CountingAnimation>();
    {
        FrameClock clock;
        clock.startAnimating (*animation);
        EXPECT_TRUE (animation->isAnimating());
    }
    EXPECT_FALSE (animation->isAnimating()); // the clock let it go
    animation.reset();                       // and it finds no clock to leave

    FrameClock clock;
    {
        CountingAnimation shortLived;
        clock.startAnimating (shortLived);
        clock.startAnimating (*std::make_unique<CountingAnimation>()); // joins and is gone at once
    }
    clock.advanceTo (16); // nothing left to call: one still listed would be called destroyed and abort

    // Joining another clock leaves the first.
    FrameClock other;
    CountingAnimation moving;
    clock.startAnimating (moving);
    other.startAnimating (moving);
    clock.advanceTo (32);
    EXPECT_TRUE (moving.frames.empty());
    other.advanceTo (48);
    EXPECT_EQ (moving.frames, std::vector<std::int64_t> { 48 });
}

TEST (FrameClock, ControlsFindTheNearestOwnerUpTheirParentChain)
{
    juce::Component control, middle;
    EXPECT_EQ (FrameClock::findFor (control), nullptr);

    qfn::test::FrameClockHost outer, inner;
    middle.addChildComponent (control);
    outer.addChildComponent (middle);
    EXPECT_EQ (FrameClock::findFor (control), &outer.clock);
    EXPECT_EQ (FrameClock::findFor (outer), nullptr); // an owner does not find its own clock

    outer.removeChildComponent (&middle);
    inner.addChildComponent (middle);
    outer.addChildComponent (inner);
    EXPECT_EQ (FrameClock::findFor (control), &inner.clock);

    CountingAnimation animation;
    EXPECT_TRUE (FrameClock::startAnimatingOn (control, animation));
    outer.frameAfter (16);
    EXPECT_TRUE (animation.frames.empty()); // on the nearest owner's clock, not the outer one
    inner.frameAfter (16);
    EXPECT_EQ (animation.frames.size(), 1u);

    juce::Component alone;
    CountingAnimation unclocked;
    EXPECT_FALSE (FrameClock::startAnimatingOn (alone, unclocked));
    EXPECT_FALSE (unclocked.isAnimating());

    middle.removeAllChildren();
}

TEST (FrameClock, TweensRunOnTheClockAboveAndSnapToTheirEndWithoutOne)
{
    const auto tween = Tween::fromZeroToOne (100, TweenEasing::linear, TweenEasing::linear);

    juce::Component control;
    qfn::test::FrameClockHost host (control);
    auto onClock = tween;
    FrameClock::startTween (onClock, true, false, control);
    EXPECT_EQ (onClock.lastUpdateMs, host.clock.nowMs());
    EXPECT_EQ (FrameClock::advanceTween (onClock, control), 0.0f); // no frame yet
    host.frameAfter (25);
    EXPECT_FLOAT_EQ (FrameClock::advanceTween (onClock, control), 0.25f);
    EXPECT_FLOAT_EQ (FrameClock::advanceTween (onClock, control), 0.25f); // the same frame again

    // Taken out from under the clock half-way: the next advance snaps it to its end.
    host.removeChildComponent (&control);
    EXPECT_EQ (FrameClock::advanceTween (onClock, control), 1.0f);

    // Without a clock: every start, in either direction, lands at its end at once.
    auto alone = tween;
    FrameClock::startTween (alone, true, false, control);
    EXPECT_EQ (alone.progress, 1.0f);
    FrameClock::startTween (alone, false, false, control);
    EXPECT_EQ (alone.progress, 0.0f);
    EXPECT_EQ (FrameClock::advanceTween (alone, control), 0.0f);
}

TEST (FrameClock, SecondsBecomeMillisecondsRoundedToTheNearest)
{
    // Frames 16 ms apart summed in seconds drift below whole milliseconds; rounding keeps them whole.
    auto seconds = 1000.0;
    for (int i = 0; i < 100; ++i)
        seconds += 0.016;
    EXPECT_EQ (FrameClock::millisecondsFromSeconds (seconds), 1001600);
    EXPECT_EQ (FrameClock::millisecondsFromSeconds (0.0004), 0);
    EXPECT_EQ (FrameClock::millisecondsFromSeconds (-0.0016), -2);
}
} // namespace
