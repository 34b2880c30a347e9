// The bypass overlay's fade, label blink and flying logo, stepped frame by frame without drawing.

#include "ui/editor/BypassAnimation.h"

#include <cmath>

namespace qfn
{
bool BypassAnimation::advance (float dt, bool bypassed, bool logoMayFly, float windowWidth, float windowHeight) noexcept
{
    const auto changed = bypassed != lastBypassed;
    if (changed)
    {
        lastBypassed = bypassed;
        if (bypassed)
        {
            // Every bypass starts the logo's flight the same way, from the knob centre.
            logo = home;
            velocity = { startVelocityX, startVelocityY };
            bounces = 0;
        }
    }

    const auto target = bypassed ? 1.0f : 0.0f;
    fade += (target - fade) * (1.0f - std::exp (-dt / fadeSeconds));
    if (std::abs (target - fade) < fadeSnap)
        fade = target;

    if (fade > 0.0f)
    {
        blinkClock += dt;
        if (blinkClock >= blinkPeriod)
            blinkClock -= blinkPeriod;
    }
    else
    {
        blinkClock = 0.0;
    }
    labelLit = blinkClock < blinkLitSeconds;

    logoFlying = fade > 0.0f && logoMayFly;
    if (logoFlying)
    {
        logo += velocity * dt;

        // Along one axis: a position past a wall goes back onto it and the velocity turns round.
        const auto bounceBetweenWalls = [this] (float& position, float& speed, float farWall)
        {
            if (position < wallMargin)
                position = wallMargin;
            else if (position > farWall)
                position = farWall;
            else
                return;
            speed = -speed;
            ++bounces;
        };
        bounceBetweenWalls (logo.x, velocity.x, windowWidth - wallMargin);
        bounceBetweenWalls (logo.y, velocity.y, windowHeight - wallMargin);
    }

    return changed;
}

void BypassAnimation::showStill (float newFade, juce::Point<float> newLogo, int newBounces, bool lit) noexcept
{
    fade = newFade;
    logo = newLogo;
    bounces = newBounces;
    labelLit = lit;
}

void BypassAnimation::throwLogo (juce::Point<float> position, juce::Point<float> newVelocity) noexcept
{
    logo = position;
    velocity = newVelocity;
}

bool BypassAnimation::isFading (bool bypassed) const noexcept
{
    return ! juce::approximatelyEqual (fade, bypassed ? 1.0f : 0.0f);
}

juce::Point<float> BypassAnimation::getDrawnLogoPosition() const noexcept
{
    return { home.x + (logo.x - home.x) * fade, home.y + (logo.y - home.y) * fade };
}
} // namespace qfn
