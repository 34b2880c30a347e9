// The preset bar's name field, with its hover fill and turning chevron.

#include "ui/controls/PresetPill.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/KnubTypefaces.h"

namespace qfn
{
namespace
{
constexpr int openDurationMs = 220;
constexpr float textHeight = 11.0f;
constexpr float chevronSpace = 16.0f;  // kept free at the right for the chevron
constexpr float chevronInset = 10.0f;  // chevron centre from the right edge
} // namespace

PresetPill::PresetPill() : HoverableButton ("Preset")
{
    openTween.from = 0.0f;
    openTween.to = 1.0f;
    openTween.durationMs = openDurationMs;
    openTween.easeForward = TweenEasing::sineOut;
    openTween.easeBackward = TweenEasing::sineOut;

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetPill::setName (const juce::String& newText)
{
    shownText = newText;
    repaint();
}

void PresetPill::setOpen (bool shouldBeOpen)
{
    if (shouldBeOpen != open)
    {
        open = shouldBeOpen;
        FrameClock::startTween (openTween, open, false, *this);
        startAnimation();
    }

    repaint();
}

bool PresetPill::isExtraAnimationRunning() const
{
    return ! openTween.isAtRest();
}

juce::Path PresetPill::makeChevron (float w, float h, float t)
{
    // Drawn about the origin, then flipped vertically by (1 - 2t) and moved to the right end.
    juce::Path chevron;
    chevron.addTriangle (-4.0f, -2.0f, 4.0f, -2.0f, 0.0f, 3.0f);
    chevron.applyTransform ({ 1.0f, 0.0f, w - chevronInset, 0.0f, 1.0f - 2.0f * t, h / 2.0f });
    return chevron;
}

void PresetPill::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& s = KnubLnF::schemeFor (*this);
    const auto hover = FrameClock::advanceTween (hoverTween, *this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (s.panel.brighter (0.1f + 0.12f * hover));
    g.fillRect (getLocalBounds());

    g.setFont (getUiFont (textHeight, true));
    g.setColour (s.primary);
    g.drawText (shownText.toUpperCase(), juce::Rectangle<float> { 0.0f, 0.0f, w - std::min (w, chevronSpace), h },
                juce::Justification::centred, false);

    g.setColour (s.dim);
    g.fillPath (makeChevron (w, h, FrameClock::advanceTween (openTween, *this)));
}
} // namespace qfn
