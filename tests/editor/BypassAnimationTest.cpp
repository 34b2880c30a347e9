/*
 * Drives BypassAnimation one fixed 16 ms frame at a time inside the closed 700 by 358 window and
 * checks what it exposes. The fade eases toward the bypass state and snaps at its ends, and
 * advance returns true only on the frame the bypass flips. The logo flies from the knob only when
 * allowed, bounces off walls, and restarts from home on each new bypass.
 */
#include <gtest/gtest.h>

#include "ui/editor/BypassAnimation.h"

#include <cmath>

namespace
{
constexpr float frame = 0.016f;
constexpr float closedWidth = 700.0f, closedHeight = 358.0f;
const juce::Point<float> knobHome { 349.5f, 192.0f }; // where the editor's macro knob sits

// mayFly defaults to true, so a test must pass false to keep the logo on the ground.
bool step (qfn::BypassAnimation& a, bool bypassed, bool mayFly = true)
{
    return a.advance (frame, bypassed, mayFly, closedWidth, closedHeight);
}
} // namespace

TEST (BypassAnimationTest, FadeFollowsTheBypassAndReportsOnlyTheFrameOfAChange)
{
    qfn::BypassAnimation a (knobHome);
    EXPECT_FALSE (step (a, false));
    EXPECT_EQ (a.getFade(), 0.0f);
    EXPECT_FALSE (a.isFading (false));

    EXPECT_TRUE (step (a, true));
    // The first frame moves a one-pole fade with a 0.16 s time constant: 1 - exp (-0.016 / 0.16)
    // is about 0.095.
    EXPECT_NEAR (a.getFade(), 1.0f - std::exp (-frame / 0.16f), 1.0e-6f);
    EXPECT_TRUE (a.isFading (true));
    EXPECT_FALSE (step (a, true));

    for (int i = 0; i < 100; ++i)
        step (a, true);
    EXPECT_EQ (a.getFade(), 1.0f); // snapped, not creeping

    EXPECT_TRUE (step (a, false));
    for (int i = 0; i < 100; ++i)
        step (a, false);
    EXPECT_EQ (a.getFade(), 0.0f);
    EXPECT_TRUE (a.isLabelLit()); // the blink rests at its lit start
}

TEST (BypassAnimationTest, TheLogoStaysHomeUnlessAllowedToFlyAndEachBypassRestartsTheFlight)
{
    const auto home = knobHome;

    qfn::BypassAnimation grounded (home);
    for (int i = 0; i < 20; ++i)
        step (grounded, true, false);
    EXPECT_FALSE (grounded.isLogoFlying());
    EXPECT_EQ (grounded.getLogoPosition(), home);
    EXPECT_EQ (grounded.getDrawnLogoPosition(), home);

    // A corner hit turns both velocities in one frame and counts two bounces.
    qfn::BypassAnimation a (knobHome);
    step (a, true);
    a.throwLogo ({ closedWidth - 31.0f, 31.0f }, { 100.0f, -100.0f });
    step (a, true);
    EXPECT_EQ (a.getBounceCount(), 2);
    // From 31 at 100 per second, one frame moves 1.6 to 669 + 1.6 = 670.6 in x. That is past the
    // 30.4 inset, so the logo stops on the wall at 669.6 (and 30.4 in y) with both velocities
    // flipped.
    EXPECT_EQ (a.getLogoPosition(), juce::Point<float> (closedWidth - 30.4f, 30.4f));
    EXPECT_EQ (a.getLogoVelocity(), juce::Point<float> (-100.0f, 100.0f));

    // Halfway faded, the logo is drawn halfway between home and its flight position.
    a.showStill (0.5f, { 100.0f, 100.0f }, 2, true);
    EXPECT_EQ (a.getDrawnLogoPosition(), juce::Point<float> ((home.x + 100.0f) / 2.0f, (home.y + 100.0f) / 2.0f));

    step (a, false);
    // Off then on again resets the bounce count and relaunches from home at the fixed velocity of
    // 58.9 and -74.1 units per second.
    step (a, true);
    EXPECT_EQ (a.getBounceCount(), 0);
    EXPECT_NEAR (a.getLogoPosition().x, home.x + 58.9f * frame, 1.0e-4f);
    EXPECT_NEAR (a.getLogoPosition().y, home.y - 74.1f * frame, 1.0e-4f);
}
