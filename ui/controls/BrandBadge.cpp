// The maker's badge in the header: its mark and wordmark, their emphasis on hover or bypass, and its clicks.

#include "ui/controls/BrandBadge.h"
#include "ui/controls/KnubLnF.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/ThemedArtwork.h"

namespace qfn
{
namespace
{
constexpr const char* makerName = "Quill Fern";
constexpr float restingOpacity = 0.72f;  // mark and name at rest; 1 while hovered or bypassed
constexpr float fontHeightRatio = 0.6f;  // of the badge height
constexpr float maxGapRatio = 0.22f;     // gap between mark and name, at most this much of the height
} // namespace

BrandBadge::BrandBadge()
    : mark (buildThemedLogo (colourSchemeAt (0), colourSchemeAt (0).text))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BrandBadge::~BrandBadge() = default;

const ColourScheme& BrandBadge::activeScheme() const
{
    return KnubLnF::schemeFor (*this);
}

bool BrandBadge::bypassed() const
{
    return isBypassed != nullptr && isBypassed();
}

juce::Font BrandBadge::wordmarkFont() const
{
    return makeTypefaceFont (KnubTypefaces::get()->brand, fontHeightRatio * (float) getHeight(), "Impact", juce::Font::bold);
}

void BrandBadge::lookAndFeelChanged()
{
    refreshMark();
    repaint();
}

void BrandBadge::refreshMark()
{
    const auto& s = activeScheme();
    mark = buildThemedLogo (s, s.text);
}

BrandBadge::WordmarkLayout BrandBadge::wordmarkLayout() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto q = std::min (w, h);
    const auto gap = std::min (w - q, maxGapRatio * h);
    const auto font = wordmarkFont();

    WordmarkLayout layout;
    layout.x = q + gap;
    layout.width = std::min (font.getStringWidthFloat (makerName), w - q - gap);
    // The baseline of one line centred vertically: half the height plus half of (ascent - descent).
    layout.baseline = h / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f;
    return layout;
}

juce::String BrandBadge::getTooltip()
{
    const juce::String site (makerWebsite);

    if (bypassed())
        return "BYPASSED - the plugin is passing audio through untouched. Click to switch it back on. Right-click opens " + site;

    return "BYPASS - click to bypass the whole plugin. Right-click opens " + site;
}

void BrandBadge::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void BrandBadge::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void BrandBadge::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto inside = p.x >= 0.0f && p.y >= 0.0f && p.x < (float) getWidth() && p.y < (float) getHeight();

    if (! inside)
        return;

    // A release reports the buttons held before it, so the released button is still in the mods.
    if (e.mods.isRightButtonDown())
        openMakerWebsite();
    else if (onClick != nullptr)
        onClick();
}

void BrandBadge::openMakerWebsite()
{
    juce::URL (makerWebsite).launchInDefaultBrowser();
}

void BrandBadge::paint (juce::Graphics& g)
{
    const auto& s = activeScheme();
    const auto alpha = (bypassed() || hovered) ? 1.0f : restingOpacity;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto q = std::min (w, h);

    if (mark != nullptr)
        mark->drawWithin (g, { 0.5f, 0.5f, std::max (0.0f, q - 1.0f), std::max (0.0f, h - 1.0f) },
                          juce::RectanglePlacement::centred, alpha);

    const auto gap = std::min (w - q, maxGapRatio * h);
    g.setFont (wordmarkFont());
    g.setColour (s.text.withAlpha (alpha));
    g.drawText (makerName, juce::Rectangle<float> (q + gap, 0.0f, w - q - gap, h), juce::Justification::centredLeft, false);
}
} // namespace qfn
