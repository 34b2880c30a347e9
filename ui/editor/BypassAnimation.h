#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qfn
{
/** The state of the editor's bypass overlay, without drawing: the fade of the overlay, the blink of
    its "BYPASSED" label and the logo that flies out of the macro knob and bounces off the window's
    walls. The editor advances it once per frame and paints from what it reports; it has no clock
    of its own, so it can be driven and checked without a window. Positions are in the editor's
    logical units, times in seconds. */
class BypassAnimation
{
public:
    /** Flights start from `home`, the macro knob's centre in the editor's logical units. */
    explicit BypassAnimation (juce::Point<float> flightHome) noexcept : home (flightHome) {}

    /** The walls' distance from the window's edges, and the velocity every flight starts with
        (units per second). */
    static constexpr float wallMargin = 30.4f;
    static constexpr float startVelocityX = 58.9f;
    static constexpr float startVelocityY = -74.1f;

    /** The fade's time constant and the distance at which it snaps to its target. */
    static constexpr float fadeSeconds = 0.16f;
    static constexpr float fadeSnap = 0.002f;

    /** The label blinks with this period, lit for the first blinkLitSeconds of each. */
    static constexpr double blinkPeriod = 1.15;
    static constexpr double blinkLitSeconds = 0.68;

    /** One frame of `dt` seconds. A change of `bypassed` puts the logo back home with the start
        velocity (on bypass); the fade moves exponentially toward 1 (bypassed) or 0; while the fade
        is above 0 the label's blink runs, and the logo flies when `logoMayFly` too, bouncing off
        walls `wallMargin` inside a window `windowWidth` x `windowHeight` units (the horizontal wall
        first). Returns true when `bypassed` changed since the previous frame. */
    bool advance (float dt, bool bypassed, bool logoMayFly, float windowWidth, float windowHeight) noexcept;

    /** Holds the overlay at a still pose: the fade (0..1), the logo at `logo` with the given
        bounce count and the label lit or dark. The flight's velocity and the bypass state stay. */
    void showStill (float fade, juce::Point<float> logo, int bounces, bool labelLit) noexcept;

    /** Sends the logo from `position` with `velocity` (units per second); the bounce count stays. */
    void throwLogo (juce::Point<float> position, juce::Point<float> velocity) noexcept;

    /** The overlay's opacity, 0 (not bypassed, at rest) .. 1. */
    float getFade() const noexcept { return fade; }

    /** True while the fade still moves toward `bypassed`'s target. */
    bool isFading (bool bypassed) const noexcept;

    /** Whether the "BYPASSED" label is in the lit part of its blink. */
    bool isLabelLit() const noexcept { return labelLit; }

    /** Whether the logo moved in the last frame. */
    bool isLogoFlying() const noexcept { return logoFlying; }

    /** The logo's flight position and velocity (units, units per second). */
    juce::Point<float> getLogoPosition() const noexcept { return logo; }
    juce::Point<float> getLogoVelocity() const noexcept { return velocity; }

    /** Wall hits since the flight started: the logo's colour steps through four variants with it. */
    int getBounceCount() const noexcept { return bounces; }

    /** Where the logo is drawn: from home toward the flight position by the fade. */
    juce::Point<float> getDrawnLogoPosition() const noexcept;

private:
    juce::Point<float> home;
    bool lastBypassed = false;
    float fade = 0.0f;
    double blinkClock = 0.0;
    bool labelLit = false;
    bool logoFlying = false;
    juce::Point<float> logo;
    juce::Point<float> velocity;
    int bounces = 0;
};
} // namespace qfn
