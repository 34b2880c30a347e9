// The frequency shifter's SYNC switch, drawn as a small lettered tile.

#include "ui/controls/SyncBadge.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"

namespace qfn
{
namespace
{
constexpr float badgeTextHeight = 10.5f;
} // namespace

SyncBadge::SyncBadge() : HoverableButton ("SYNC")
{
    setClickingTogglesState (true);
}

void SyncBadge::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Advanced before the null check, so a badge without a scheme still lets its timer stop.
    const auto hover = FrameClock::advanceTween (hoverTween, *this);
    const auto* scheme = KnubLnF::findScheme (*this); // null outside the editor's look-and-feel: nothing drawn
    if (scheme == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto lift = std::max (shouldDrawButtonAsHighlighted ? 1.0f : 0.0f, hover);
    g.setColour (scheme->panelAccent.brighter (0.1f + 0.12f * lift + (shouldDrawButtonAsDown ? 0.06f : 0.0f)));
    g.fillPath (makeCutCornerPath ({ 0.0f, 0.0f, w, h }, 7.0f, 2.0f, 7.0f, 2.0f));

    g.setColour (getToggleState() ? scheme->accent (AccentRole::freqShiftTile).brighter (0.5f) : scheme->dim.withMultipliedAlpha (0.5f));
    g.setFont (getTitleFont (badgeTextHeight));
    g.drawText ("SYNC", juce::Rectangle<float> { 0.0f, 0.0f, w, h }, juce::Justification::centred, false);
}
} // namespace qfn
