// The gear button that opens the settings menu, drawn open or at rest.

#include "ui/controls/SettingsCog.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"

namespace qfn
{
namespace
{
constexpr int toothCount = 8;
constexpr float toothWidth = 2.4f;
constexpr float toothLength = 3.0f;
constexpr float toothOverhang = 2.0f;  // how far a tooth reaches past the gear's rim
// Gear radius scales with the height, not the width: at a height of 24 the rim radius is 6.72 and
// the hub radius is 0.42 × 6.72 ≈ 2.82.
constexpr float gearRadiusPerHeight = 0.28f;
constexpr float hubRadiusPerGear = 0.42f;
constexpr float rimThickness = 1.2f;
constexpr float hubThickness = 1.0f;
constexpr float tileStroke = 1.0f;
} // namespace

SettingsCog::SettingsCog() : HoverableButton ("Settings")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Settings");
}

void SettingsCog::setMenuOpen (bool open)
{
    // Returns early when nothing changes, so repeated calls cause no repaint.
    if (open == menuOpen)
        return;
    menuOpen = open;
    repaint();
}

void SettingsCog::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& s = KnubLnF::schemeFor (*this);
    const auto hover = FrameClock::advanceTween (hoverTween, *this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto icon = s.dim.interpolatedWith (s.text, hover);

    // The cut is 20 % of the shorter side, so the cut corners keep their shape on a tile that is
    // not square.
    const auto cut = 0.2f * std::min (w, h);
    const auto tile = makeCutCornerPath ({ 0.0f, 0.0f, w, h }, cut, 0.0f, cut, 0.0f);
    // Closed, the tile fill is fully transparent and only its outline shows, in the hover-blended
    // icon colour; open, the tile is filled with the primary colour and the gear below is drawn in
    // the background colour, inverting the look.
    g.setColour (menuOpen ? s.primary : s.bg.withAlpha ((juce::uint8) 0));
    g.fillPath (tile);
    g.setColour (menuOpen ? s.primary : icon);
    g.strokePath (tile, { tileStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;
    const auto r = gearRadiusPerHeight * h;
    g.setColour (menuOpen ? s.bg : icon);

    juce::Path teeth;
    for (int k = 0; k < toothCount; ++k)
    {
        juce::Path tooth;
        // Each tooth runs from 2 units outside the rim to 1 unit inside it (length 3 minus
        // overhang 2), so it joins the rim stroke with no gap.
        tooth.addRectangle (cx - toothWidth / 2.0f, cy - r - toothOverhang, toothWidth, toothLength);
        // Tooth k is rotated about the centre by k × 45° (twoPi / 8), which spaces the eight teeth
        // evenly.
        teeth.addPath (tooth, juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float) k / (float) toothCount, cx, cy));
    }
    g.fillPath (teeth);

    // The rim and hub are stroked outlines rather than filled discs, so the tile shows through the
    // gear's middle.
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, rimThickness);
    const auto hub = hubRadiusPerGear * r;
    g.drawEllipse (cx - hub, cy - hub, 2.0f * hub, 2.0f * hub, hubThickness);
}
} // namespace qfn
