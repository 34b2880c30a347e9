// The SOFT CLIP switch: its animated tile and the margin that its glow needs repainted.

#include "ui/controls/SoftClipBadge.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/PowerSwitchTile.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr int stateDurationMs = 160;
constexpr int minimumGlowMargin = 12;
constexpr float glowMarginPerHeight = 9.0f / 23.0f; // the tile's blur reach as a share of its height
} // namespace

SoftClipBadge::SoftClipBadge() : HoverableButton ("SoftClip")
{
    stateTween.from = 0.0f;
    stateTween.to = 1.0f;
    stateTween.durationMs = stateDurationMs;
    stateTween.easeForward = TweenEasing::sineOut;
    stateTween.easeBackward = TweenEasing::sineOut;
    stateTween.progress = 0.0f;

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);
    setPaintingIsUnclipped (true);
    setTooltip ("SOFT CLIP - Rounds off peaks so nothing clips harshly");

    // Runs on every toggle change (clicks and the parameter attachment) and every over/down change.
    onStateChange = [this]
    {
        FrameClock::startTween (stateTween, getToggleState(), false, *this);
        startAnimation();
        repaintWithGlow();
    };
}

void SoftClipBadge::mouseEnter (const juce::MouseEvent& e)
{
    HoverableButton::mouseEnter (e);
    repaintWithGlow();
}

void SoftClipBadge::mouseExit (const juce::MouseEvent& e)
{
    HoverableButton::mouseExit (e);
    repaintWithGlow();
}

bool SoftClipBadge::isExtraAnimationRunning() const
{
    return ! stateTween.isAtRest();
}

void SoftClipBadge::paintButton (juce::Graphics& g, bool, bool)
{
    if (! stateInitialised)
    {
        FrameClock::startTween (stateTween, getToggleState(), true, *this); // an editor opening shows the state without animating
        stateInitialised = true;
    }

    const auto on = FrameClock::advanceTween (stateTween, *this);
    const auto hover = FrameClock::advanceTween (hoverTween, *this);

    // The glows change outside the badge while either amount moves; the timer's own repaint covers
    // only the badge, so the margin is asked for here too.
    if (! stateTween.isAtRest() || ! hoverTween.isAtRest())
        repaintWithGlow();

    drawPowerSwitchTile (g, getLocalBounds().toFloat(), KnubLnF::schemeFor (*this), on, hover, juce::Colours::transparentBlack);
}

int SoftClipBadge::glowMargin() const
{
    return std::max (minimumGlowMargin, juce::roundToInt ((float) getHeight() * glowMarginPerHeight));
}

void SoftClipBadge::repaintWithGlow()
{
    if (auto* parent = getParentComponent())
    {
        const auto m = glowMargin();
        const auto b = getBounds();
        parent->repaint (b.getX() - m, b.getY() - m, std::max (0, b.getWidth() + 2 * m), std::max (0, b.getHeight() + 2 * m));
    }
    else
    {
        repaint();
    }
}
} // namespace qfn
