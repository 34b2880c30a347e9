// The key that opens and closes the advanced panel, with its turning triangle.

#include "ui/controls/AdvancedToggle.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"

namespace qfn
{
namespace
{
// Draws the advanced-panel key as two nested cut-corner tiles tinted from the scheme's text
// colour, with a top highlight, a fading foot and a glowing triangle. setOpen flips the state and
// starts openTween; each paintButton advances the hover and open tweens, shading the face by hover
// and pressing and turning the triangle by the open amount.
constexpr int openDurationMs = 200;
constexpr float innerInset = 1.5f;
constexpr float chevronHalfWidth = 5.5f;
constexpr float chevronDepth = 3.6f;   // tip-to-base height of the triangle is 2 x this
constexpr float glowSize = 38.0f;

// Mix amounts of the text colour into the background; light schemes use their own smaller ones.
struct Mixes
{
    float outer, inner, highlight, foot;
};
// Each light mix is 0.3 of its dark one (0.11 x 0.3 = 0.033), so light keys stay close to the
// background, and only light schemes get the outline stroked further down.
constexpr Mixes darkMixes { 0.11f, 1.0f, 0.44f, 0.05f };
constexpr Mixes lightMixes { 0.033f, 0.3f, 0.132f, 0.015f };
constexpr juce::uint8 footAlpha = 115;

// Only the top-left and bottom-right corners are cut, each by a fifth of the shorter side: a 40 x
// 24 key gets 4.8-unit cuts.
juce::Path cutTile (juce::Rectangle<float> box)
{
    const auto cut = 0.2f * std::min (box.getWidth(), box.getHeight());
    return makeCutCornerPath (box, cut, 0.0f, cut, 0.0f);
}
} // namespace

AdvancedToggle::AdvancedToggle() : HoverableButton ("advanced")
{
    openTween.from = 0.0f;
    openTween.to = 1.0f;
    openTween.durationMs = openDurationMs;
    openTween.easeForward = TweenEasing::cubicOut;
    openTween.easeBackward = TweenEasing::cubicOut;

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void AdvancedToggle::setOpen (bool shouldBeOpen)
{
    if (shouldBeOpen == open)
        return;

    open = shouldBeOpen;
    // Only setOpen starts the turn; paintButton merely advances the tween from then on.
    FrameClock::startTween (openTween, open, false, *this);
    startAnimation();
    repaint();
}

bool AdvancedToggle::isExtraAnimationRunning() const
{
    // True until openTween settles, so the turn keeps being animated after hover has come to rest.
    return ! openTween.isAtRest();
}

juce::Path AdvancedToggle::makeChevron (float cx, float cy, float t)
{
    // j is signed: t = 0 gives 3.6, putting the base at cy - 2.4 and the tip at cy + 4.8, pointing
    // down; t = 0.5 gives a flat line; t = 1 puts the tip at cy - 4.8.
    const auto j = (1.0f - 2.0f * t) * chevronDepth;
    juce::Path chevron;
    chevron.addTriangle (cx - chevronHalfWidth, cy - 2.0f * j / 3.0f, cx, cy + 4.0f * j / 3.0f, cx + chevronHalfWidth, cy - 2.0f * j / 3.0f);
    return chevron;
}

void AdvancedToggle::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // Both Tweens advance before the null check, so a toggle without a scheme still lets its timer stop.
    const auto hover = FrameClock::advanceTween (hoverTween, *this);
    const auto openAmount = FrameClock::advanceTween (openTween, *this);
    const auto* scheme = KnubLnF::findScheme (*this); // null outside the editor's look-and-feel: nothing drawn
    if (scheme == nullptr)
        return;

    const auto& s = *scheme;
    const auto light = isLightScheme (s);
    const auto& mix = light ? lightMixes : darkMixes;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto outer = cutTile ({ 0.0f, 0.0f, w, h });
    const auto inner = cutTile ({ innerInset, innerInset, std::max (0.0f, w - 2.0f * innerInset), std::max (0.0f, h - 2.0f * innerInset) });

    g.setColour (s.bg.interpolatedWith (s.text, mix.outer));
    g.fillPath (outer);

    // A pressed key loses 0.05 and full hover adds 0.04: dark, hovered and up gives 0.25, pressed
    // and unhovered 0.16.
    const auto face = 0.21f + 0.04f * hover - (shouldDrawButtonAsDown ? 0.05f : 0.0f);
    g.setColour (s.bg.interpolatedWith (s.text, mix.inner * face));
    g.fillPath (inner);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (inner);

        if (! shouldDrawButtonAsDown) // a bright top edge: the key is up
        {
            g.setColour (s.bg.interpolatedWith (s.text, mix.highlight).withAlpha (0.55f + 0.2f * hover));
            g.fillRect (juce::Rectangle<float> { innerInset, innerInset, w - 2.0f * innerInset, 1.0f });
        }

        const auto footColour = s.bg.interpolatedWith (s.text, mix.foot);
        const juce::Rectangle<float> foot { 0.0f, h - 4.5f, w, 4.5f };
        // Transparent at h - 4.5, footAlpha at h - 1.5; the bottom 1.5 units keep the end colour.
        g.setGradientFill ({ footColour.withAlpha ((juce::uint8) 0), 0.0f, h - 4.5f, footColour.withAlpha (footAlpha), 0.0f, h - 1.5f, false });
        g.fillRect (foot);
    }

    if (light)
    {
        g.setColour (s.dim.withAlpha (0.55f + 0.3f * hover));
        g.strokePath (outer, { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
    }

    const auto chevron = makeChevron (w / 2.0f, h / 2.0f, openAmount);
    const auto colour = s.primary.interpolatedWith (s.secondary, hover);
    // The glow goes under the fill; its alpha runs from 0.45 to 0.9 with hover.
    drawGlowStroke (g, chevron, colour, glowSize, 0.45f + 0.45f * hover);
    g.setColour (colour);
    g.fillPath (chevron);
}
} // namespace qfn
