// The editor's look-and-feel: menus, tooltips, toggles and scroll bars drawn in the active scheme's colours.

#include "ui/controls/KnubLnF.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/DrawingRoutines.h"

#include <cmath>

namespace qfn
{
namespace
{
// Drawing and measuring both use this height through menuItemFont, so the widths
// getIdealPopupMenuItemSize reports match what drawPopupMenuItem paints.
constexpr float menuItemFontHeight = 11.0f;
constexpr float sectionHeaderFontHeight = 7.0f;
constexpr int sectionHeaderHeight = 14;
// getIdealPopupMenuItemSizeWithOptions treats a non-separator call carrying this height as a
// request to size a section header rather than an item.
constexpr int frameworkHeaderSizeCall = -1; // the standard height the framework passes for a section header
constexpr float tooltipFontHeight = 15.0f;
// layoutTooltipText wraps at this width; getTooltipBounds then adds 24 px of padding, so a tip is
// at most 364 px wide before it is constrained to the parent.
constexpr float tooltipMaxWidth = 340.0f;

// Mitered joins and butt caps keep the corners of the cut-corner outlines sharp and stop the
// submenu chevron's ends exactly at its points.
juce::PathStrokeType thinStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

/** Menu items are drawn in capitals, in the bold UI font at 11. */
juce::Font menuItemFont()
{
    return getUiFont (menuItemFontHeight, true);
}

// Shared by drawing and measuring, so an item is sized for the capitals that are actually drawn,
// not for the original text.
juce::String menuItemText (const juce::String& text)
{
    return text.toUpperCase();
}

/** The smallest n with n + n / divisor (integer division) at least `target`. */
int shrunkBeforeEnlargement (int target, int divisor)
{
    // Integer division makes an exact inverse impossible, so this starts from a low estimate and
    // steps up. Example: target 14, divisor 2 starts at 9; 9 + 4 = 13 is short, so 10 (10 + 5 =
    // 15) is returned. A negative target gives 0.
    auto n = std::max (0, target * divisor / (divisor + 1));
    while (n + n / divisor < target)
        ++n;
    return n;
}
} // namespace

KnubLnF::KnubLnF() : typefaces (KnubTypefaces::get()) {}

KnubLnF::~KnubLnF() = default;

const qfn::ColourScheme& KnubLnF::activeScheme() const
{
    // With no scheme set, the first scheme of the registry is used, so drawing never needs a null
    // check.
    return scheme != nullptr ? *scheme : colourSchemeAt (0);
}

const qfn::ColourScheme& KnubLnF::schemeFor (const juce::Component& component)
{
    // Components whose look-and-feel is not a KnubLnF get the registry's first scheme, the same
    // fallback activeScheme uses.
    const auto* found = findScheme (component);
    return found != nullptr ? *found : colourSchemeAt (0);
}

const qfn::ColourScheme* KnubLnF::findScheme (const juce::Component& component)
{
    if (const auto* lnf = dynamic_cast<const KnubLnF*> (&component.getLookAndFeel()))
        return &lnf->activeScheme();
    return nullptr;
}

void KnubLnF::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                             bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool)
{
    const auto& s = activeScheme();
    g.setColour (s.bgAccent);
    // The whole track is filled in bgAccent before the thumb, so the thumb's cut ends show the
    // track behind them.
    g.fillRect (x, y, width, height);

    const auto start = (float) thumbStartPosition;
    const auto size = (float) thumbSize;
    juce::Path thumb;

    if (isScrollbarVertical)
    {
        // The vertical thumb is an elongated hexagon, 1 px in from each side, with its top and
        // bottom points at the horizontal centre.
        constexpr float pointLength = 6.0f; // the thumb's ends are points 6 long
        const auto left = (float) x + 1.0f;
        const auto right = left + (float) (width - 2);
        const auto centre = left + (float) (width - 2) * 0.5f;
        const auto bottom = start + size;
        // Both gradient points share the left x, so the colour runs from primary at the thumb's
        // top to secondary at its bottom.
        g.setGradientFill ({ s.primary, left, start, s.secondary, left, bottom, false });
        thumb.startNewSubPath (centre, start);
        thumb.lineTo (right, start + pointLength);
        thumb.lineTo (right, bottom - pointLength);
        thumb.lineTo (centre, bottom);
        thumb.lineTo (left, bottom - pointLength);
        thumb.lineTo (left, start + pointLength);
        thumb.closeSubPath();
    }
    else
    {
        const auto top = (float) y + 1.0f;
        // The horizontal thumb's gradient runs along x, from its start to start + size.
        g.setGradientFill ({ s.primary, start, top, s.secondary, start + size, top, false });
        thumb.addRectangle (start, top, size, (float) (height - 2));
    }

    g.fillPath (thumb);

    if (isMouseOver)
    {
        // On hover a white layer at alpha 38 of 255 is painted over the filled thumb to lighten
        // it.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 38));
        g.fillPath (thumb);
    }
}

juce::Font KnubLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 52 % of the button height, capped at 15: a 24 px button gets 12.48, a 40 px button gets 15.
    return getTitleFont (std::min ((float) buttonHeight * 0.52f, 15.0f));
}

void KnubLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto& s = activeScheme();
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    // The box is the button height capped at 16, square, at the left edge and centred vertically.
    const auto side = std::min (height, 16.0f);
    const juce::Rectangle<float> box { 0.0f, (height - side) * 0.5f, side, side };

    g.setGradientFill (makeVerticalGradient (box, s.panelAccent, shouldDrawButtonAsHighlighted ? 0.95f : 0.8f));
    g.drawRoundedRectangle (box, 2.0f, 1.2f);

    if (button.getToggleState())
    {
        // The tick is inset 28 % of the side on every edge; a 16 px box leaves a 7.04 px square
        // for it.
        const auto inner = box.reduced (0.28f * side);
        juce::Path tick;
        tick.startNewSubPath (inner.getX(), inner.getCentreY());
        tick.lineTo (inner.getX() + 0.42f * inner.getWidth(), inner.getBottom());
        tick.lineTo (inner.getRight(), inner.getY());
        g.setColour (s.primary);
        g.strokePath (tick, { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    // Enabled text is dim, moved halfway towards the text colour while highlighted; disabled text
    // is dim at half its alpha.
    g.setColour (button.isEnabled() ? s.dim.interpolatedWith (s.text, shouldDrawButtonAsHighlighted ? 0.5f : 0.0f)
                                    : s.dim.withMultipliedAlpha (0.5f));
    g.setFont (getUiFont (12.0f, false));
    // The label starts 8 px right of the box, and its width is clamped at 0 for buttons narrower
    // than that.
    const auto textX = side + 8.0f;
    g.drawText (button.getButtonText(), juce::Rectangle<float> { textX, 0.0f, std::max (0.0f, width - textX), height },
                juce::Justification::centredLeft, true);
}

bool KnubLnF::menuCornersShowThrough() const
{
    // A transparencyCheck, when set, replaces the desktop query. Window opacity and the background
    // fill both ask here, so they always agree.
    return transparencyCheck ? transparencyCheck() : juce::Desktop::canUseSemiTransparentWindows();
}

void KnubLnF::preparePopupMenuWindow (juce::Component& menuWindow)
{
    menuWindow.setOpaque (! menuCornersShowThrough());
}

void KnubLnF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& s = activeScheme();
    if (! menuCornersShowThrough())
        g.fillAll (s.panel); // an opaque window: the cut corners would stay the framework's white
    const auto outline = makeCutCornerPath ({ 0.0f, 0.0f, (float) width, (float) height }, 2.0f, 10.0f, 2.0f, 10.0f);
    g.setColour (s.panel);
    g.fillPath (outline);
    g.setColour (s.panelAccent);
    g.strokePath (outline, thinStroke (1.0f));
}

void KnubLnF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                 bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                 const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto& s = activeScheme();
    // Each item is inset 3 px on both sides and 1.5 px top and bottom, clamped at zero for tiny
    // areas.
    const juce::Rectangle<float> r { (float) area.getX() + 3.0f, (float) area.getY() + 1.5f,
                                     std::max (0.0f, (float) area.getWidth() - 6.0f),
                                     std::max (0.0f, (float) area.getHeight() - 3.0f) };

    if (isSeparator)
    {
        // The separator is a 1 px line, 90 % of the inset width, centred both ways.
        const auto lineWidth = 0.9f * r.getWidth();
        g.setColour (s.panelAccent);
        g.fillRect (juce::Rectangle<float> { r.getX() + (r.getWidth() - lineWidth) * 0.5f,
                                             r.getY() + (r.getHeight() - 1.0f) * 0.5f, lineWidth, 1.0f });
        return;
    }

    if (isHighlighted)
    {
        g.setColour (s.panelAccent);
        g.fillPath (makeCutCornerPath (r, 6.0f, 2.0f, 6.0f, 2.0f));
    }

    // Marker: a diamond 2.5 from its centre to each point, 12 in from the item's left.
    constexpr float markerHalf = 2.5f;
    const auto cx = r.getX() + 12.0f;
    const auto cy = r.getY() + r.getHeight() * 0.5f;
    juce::Path diamond;
    diamond.startNewSubPath (cx, cy - markerHalf);
    diamond.lineTo (cx + markerHalf, cy);
    diamond.lineTo (cx, cy + markerHalf);
    diamond.lineTo (cx - markerHalf, cy);
    diamond.closeSubPath();

    if (isTicked)
    {
        g.setColour (s.primary);
        g.fillPath (diamond);
    }
    else
    {
        // An unticked marker is outlined, in text at alpha 178 of 255 on the highlighted item and
        // in dim otherwise.
        g.setColour (isHighlighted ? s.text.withAlpha ((juce::uint8) 178) : s.dim);
        g.strokePath (diamond, thinStroke (1.0f));
    }

    // The text starts 22 into the item when there is room and keeps 12 free on the right.
    const auto usable = std::max (0.0f, r.getWidth() - 24.0f);
    // Example: a 100 px wide r gives usable 76 and indent 10, so the text box starts 22 in and is
    // 66 wide. At 30 px, usable and indent are both 6 and the text box is 0 wide.
    const auto indent = std::min (usable, 10.0f);
    const juce::Rectangle<float> textBox { r.getX() + 12.0f + indent, r.getY(), usable - indent, r.getHeight() };

    // Priority: ticked draws in primary, then highlighted in text, then active in text at alpha
    // 217, and inactive in dim.
    const auto textColour = isTicked ? s.primary : isHighlighted ? s.text : isActive ? s.text.withAlpha ((juce::uint8) 217) : s.dim;
    g.setFont (menuItemFont());
    g.setColour (textColour);
    g.drawText (menuItemText (text), textBox, juce::Justification::centredLeft, false);

    if (hasSubMenu)
    {
        // A chevron pointing right, in the free band on the item's right.
        constexpr float arrowHalfHeight = 3.0f, arrowDepth = 3.0f;
        // The chevron's tip sits 5 px in from the item's right edge, 3 px deep and 6 px tall, in
        // the item's text colour.
        const auto tipX = r.getRight() - 5.0f;
        juce::Path arrow;
        arrow.startNewSubPath (tipX - arrowDepth, cy - arrowHalfHeight);
        arrow.lineTo (tipX, cy);
        arrow.lineTo (tipX - arrowDepth, cy + arrowHalfHeight);
        g.setColour (textColour);
        g.strokePath (arrow, thinStroke (1.2f));
    }
}

void KnubLnF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    const auto& s = activeScheme();
    g.setFont (getUiFont (sectionHeaderFontHeight, true));
    g.setColour (s.dim.withAlpha ((juce::uint8) 166));
    // 3 px of inset plus 22 px of indent puts the header's text at area x + 25, the same x as item
    // text when there is room.
    const juce::Rectangle<float> textBox { (float) area.getX() + 3.0f + 22.0f, (float) area.getY() + 1.5f,
                                           std::max (0.0f, (float) area.getWidth() - 6.0f - 22.0f),
                                           std::max (0.0f, (float) area.getHeight() - 3.0f) };
    g.drawText (sectionName, textBox, juce::Justification::bottomLeft, false);
}

void KnubLnF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                         int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is half the standard height, or 8 px when no positive standard height is
        // given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 8;
        return;
    }

    // Measured as drawn: in capitals, in the item font.
    idealWidth = (int) std::ceil (menuItemFont().getStringWidthFloat (menuItemText (text))) + 40;
    // Without a standard height of at least 1, items are 26 px tall.
    idealHeight = standardMenuItemHeight >= 1 ? standardMenuItemHeight : 26;
}

void KnubLnF::getIdealPopupMenuSectionHeaderSize (const juce::String& text, int, int& idealWidth, int& idealHeight)
{
    idealWidth = (int) std::ceil (getUiFont (sectionHeaderFontHeight, true).getStringWidthFloat (text)) + 40;
    idealHeight = sectionHeaderHeight;
}

void KnubLnF::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&)
{
    if (! isSeparator && standardMenuItemHeight == frameworkHeaderSizeCall)
    {
        int width = 0, height = 0;
        getIdealPopupMenuSectionHeaderSize (text, standardMenuItemHeight, width, height);
        // The header size is reduced to the smallest values whose n + n / 4 (width) and n + n / 2
        // (height) reach it. Example: a measured width of 60 gives 48, and the 14 px height gives
        // 10.
        idealWidth = shrunkBeforeEnlargement (width, 4);
        idealHeight = shrunkBeforeEnlargement (height, 2);
        return;
    }

    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::TextLayout KnubLnF::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.append (text, getUiFont (tooltipFontHeight, false), colour);

    juce::TextLayout layout;
    // The height limit of 1e7 does not restrict the layout; only the 340 px width wraps it, with
    // balanced line lengths.
    layout.createLayoutWithBalancedLineLengths (attributed, tooltipMaxWidth, 1.0e7f);
    return layout;
}

juce::Rectangle<int> KnubLnF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                juce::Rectangle<int> parentArea)
{
    // Colour does not change the measured size, so white serves here; drawTooltip lays the text
    // out again in the scheme's text colour.
    const auto layout = layoutTooltipText (tipText, juce::Colours::white);
    // The 24 and 18 px of padding match drawTooltip's text insets of 12 and 9 on each side.
    const auto w = (int) std::ceil (layout.getWidth()) + 24;
    const auto h = (int) std::ceil (layout.getHeight()) + 18;

    // Open away from the parent's nearest edges, so the tip stays next to the pointer.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 14 : screenPos.x + 14;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 8 : screenPos.y + 8;
    return juce::Rectangle<int> { x, y, w, h }.constrainedWithin (parentArea);
}

void KnubLnF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& s = activeScheme();
    const auto outline = makeCutCornerPath ({ 0.0f, 0.0f, (float) width, (float) height }, 2.0f, 6.0f, 2.0f, 6.0f);
    g.setColour (s.panel);
    g.fillPath (outline);
    g.setColour (s.panelAccent);
    g.strokePath (outline, thinStroke (1.0f));

    // The text is inset 12 px horizontally and 9 px vertically, clamped at zero for tiny windows.
    layoutTooltipText (text, s.text).draw (g, { 12.0f, 9.0f, std::max (0.0f, (float) width - 24.0f),
                                                std::max (0.0f, (float) height - 18.0f) });
}
} // namespace qfn
