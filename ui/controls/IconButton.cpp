// The preset bar's square buttons: their tile and the four icons drawn as paths.

#include "ui/controls/IconButton.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"

namespace qfn
{
namespace
{
// Stroke widths are in pixels and do not scale with the button size.
constexpr float chevronStroke = 2.2f;
constexpr float floppyOutlineStroke = 1.8f;
constexpr float floppyWindowStroke = 1.6f;

// Joins are always mitered; only the end cap changes between uses.
juce::PathStrokeType strokeOf (float thickness, juce::PathStrokeType::EndCapStyle ends = juce::PathStrokeType::butt)
{
    return { thickness, juce::PathStrokeType::mitered, ends };
}

// The first point starts a sub-path and the rest are joined by lines. The sub-path is then closed,
// so the last point connects back to the first.
void addPolygon (juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    auto first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    path.closeSubPath();
}

/** An open chevron through three points: the middle one is its tip. */
juce::Path makeChevron (juce::Point<float> a, juce::Point<float> tip, juce::Point<float> b)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (tip);
    path.lineTo (b);
    return path;
}

// For a 24 × 24 button: o = 6, bw = bh = 12 and k = 2.4. The outline runs from (6, 6) to (15.6,
// 6), (18, 8.4), (18, 18) and (6, 18). The top rectangle starts at x = 8.4 and is 6 × 3.36. The
// lower one sits at (7.8, 11.76) and is 8.4 × 4.8.
void drawFloppy (juce::Graphics& g, float w, float h)
{
    // The inset uses the height on both axes: the preset bar's icon buttons are square.
    const auto o = 0.25f * h;
    // Clamping at zero keeps the sizes from going negative on buttons narrower than half their
    // height.
    const auto bw = std::max (0.0f, w - 0.5f * h);
    const auto bh = std::max (0.0f, h - 0.5f * h);
    const auto k = 0.2f * bw; // the clipped top-right corner

    juce::Path outline;
    addPolygon (outline, { { o, o }, { o + bw - k, o }, { o + bw, o + k }, { o + bw, o + bh }, { o, o + bh } });
    // Square caps cover the corners at the ends of the closed outline's stroke.
    g.strokePath (outline, strokeOf (floppyOutlineStroke, juce::PathStrokeType::square));

    juce::Path shutter;
    shutter.addRectangle (o + k, o, 0.5f * bw, 0.28f * bh);
    g.strokePath (shutter, strokeOf (floppyOutlineStroke));

    juce::Path label;
    label.addRectangle (o + 0.15f * bw, o + 0.48f * bh, 0.7f * bw, 0.4f * bh);
    g.strokePath (label, strokeOf (floppyWindowStroke));
}
} // namespace

IconButton::IconButton (Kind iconKind, const juce::String& buttonName) : HoverableButton (buttonName), kind (iconKind)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The polygons are given in a space of about 4 to 20 units; paintButton scales them into the
// button.
juce::Path IconButton::makeShufflePath()
{
    juce::Path path;
    addPolygon (path, { { 10.59f, 9.17f }, { 5.41f, 4.0f }, { 4.0f, 5.41f }, { 9.17f, 10.59f } });
    addPolygon (path, { { 14.83f, 13.41f }, { 13.42f, 14.83f }, { 16.55f, 17.96f }, { 14.5f, 20.0f },
                        { 20.0f, 20.0f }, { 20.0f, 14.5f }, { 17.96f, 16.55f } });
    addPolygon (path, { { 14.5f, 4.0f }, { 16.54f, 6.04f }, { 4.0f, 18.59f }, { 5.41f, 20.0f },
                        { 17.96f, 7.46f }, { 20.0f, 9.5f }, { 20.0f, 4.0f } });
    return path;
}

void IconButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& s = KnubLnF::schemeFor (*this);
    // The hover value moves here, to the clock's current frame time; advanceAnimation only
    // requests the repaint.
    const auto hover = FrameClock::advanceTween (hoverTween, *this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The cut is 20% of the shorter side, for example 4.8 px on a 24 px tile.
    const auto cut = 0.2f * std::min (w, h);

    // The tile brightens by 0.1 at rest and by 0.22 at full hover.
    g.setColour (s.panelAccent.brighter (0.1f + 0.12f * hover));
    g.fillPath (makeCutCornerPath ({ 0.0f, 0.0f, w, h }, cut, 0.0f, cut, 0.0f));

    g.setColour (s.primary.interpolatedWith (s.primary.brighter (0.25f), hover));
    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;

    switch (kind)
    {
        case shuffle:
        {
            auto icon = makeShufflePath();
            // The box is inset by 0.215 × h on each side; on a 24 × 24 button that leaves a 13.68
            // px square starting at 5.16.
            const juce::Rectangle<float> box { 0.215f * h, 0.215f * h, std::max (0.0f, w - 0.43f * h), std::max (0.0f, h - 0.43f * h) };
            // Passing true keeps the icon's proportions while fitting it into the box.
            icon.applyTransform (icon.getTransformToScaleToFit (box, true));
            g.fillPath (icon);
            break;
        }
        case previous:
            // The chevrons have a fixed size of 6 px wide by 10 px tall, centred on the button
            // whatever its size.
            g.strokePath (makeChevron ({ cx + 3.0f, cy - 5.0f }, { cx - 3.0f, cy }, { cx + 3.0f, cy + 5.0f }),
                          strokeOf (chevronStroke, juce::PathStrokeType::square));
            break;
        case next:
            g.strokePath (makeChevron ({ cx - 3.0f, cy - 5.0f }, { cx + 3.0f, cy }, { cx - 3.0f, cy + 5.0f }),
                          strokeOf (chevronStroke, juce::PathStrokeType::square));
            break;
        case save:
            drawFloppy (g, w, h);
            break;
    }
}
} // namespace qfn
