// The bypass overlay's painting: its vignette, label and flying logo.

#include "ui/editor/BypassOverlay.h"

#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubLnF.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/ThemedArtwork.h"
#include "ui/editor/EditorCommon.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
using namespace qfn::editor;

namespace
{
constexpr float logoGrowth = 0.9f;                        // fully faded, the logo is 1.9 times its knob size
constexpr int vignetteReduction = 4;                      // physical pixels per vignette sample, each way
constexpr float vignetteCover = 0.88f;                    // the background's alpha over the window at full fade
} // namespace

BypassOverlay::BypassOverlay (const BypassAnimation& animation, const BrandBadge& brandBadge, const MacroHeat& macroHeat)
    : bypass (animation), badge (brandBadge), heat (macroHeat)
{
    setInterceptsMouseClicks (false, false);
}

BypassOverlay::~BypassOverlay() = default;

void BypassOverlay::setPlacement (const Placement& newPlacement)
{
    placement = newPlacement;
}

juce::Rectangle<float> BypassOverlay::getLabelBounds() const
{
    constexpr float labelHeight = 8.0f;
    const auto layout = badge.wordmarkLayout();
    const auto position = placement.badge.getPosition().toFloat();
    const auto y0 = position.y + layout.top + layout.baseline;
    return { position.x + layout.x, y0 + (placement.headerBottom - y0 - labelHeight) / 2.0f, layout.width, labelHeight };
}

void BypassOverlay::lookAndFeelChanged()
{
    rebuildLogos();
    repaint();
}

void BypassOverlay::rebuildLogos()
{
    const auto& s = KnubLnF::schemeFor (*this);
    logoVariants = { buildThemedLogo (s, s.text), buildThemedLogo (s, s.primary), buildThemedLogo (s, s.secondary),
                     buildThemedLogo (s, s.fxAccent) };
}

void BypassOverlay::rebuildVignette (const VignetteKey& key)
{
    // The background colour over everything but a soft capsule around the brand badge, built at a
    // quarter of the resolution.
    vignetteKey = key;
    const auto imageWidth = std::max ((key.width + vignetteReduction - 1) / vignetteReduction, 1);
    const auto imageHeight = std::max ((key.height + vignetteReduction - 1) / vignetteReduction, 1);
    vignette = juce::Image (juce::Image::SingleChannel, imageWidth, imageHeight, false, juce::SoftwareImageType());

    const auto area = key.badge.toFloat();
    const auto margin = 4.0f * placement.scale;
    const auto hx = std::max (area.getWidth() + 2.0f * margin, 0.0f) / 2.0f;
    const auto hy = std::max (area.getHeight() + 2.0f * margin, 0.0f) / 2.0f;
    const auto cx = area.getX() - margin + hx;
    const auto cy = area.getY() - margin + hy;
    const auto radius = hy;
    const auto halfLength = std::max (hx - hy, 0.0f);
    const auto softness = std::max (64.0f * placement.scale, 1.0f);

    const juce::Image::BitmapData pixels (vignette, juce::Image::BitmapData::writeOnly);
    for (int j = 0; j < imageHeight; ++j)
    {
        for (int i = 0; i < imageWidth; ++i)
        {
            const auto px = ((float) i + 0.5f) * (float) vignetteReduction;
            const auto py = ((float) j + 0.5f) * (float) vignetteReduction;
            // Signed distance to the capsule, then a smootherstep 6t^5 - 15t^4 + 10t^3 over the softness.
            const auto dx = std::abs (px - cx) - halfLength;
            const auto dy = std::abs (py - cy);
            const auto d = std::hypot (std::max (dx, 0.0f), std::max (dy, 0.0f)) + std::min (std::max (dx, dy), 0.0f) - radius;
            const auto t = juce::jlimit (0.0f, 1.0f, d / softness);
            const auto eased = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
            *pixels.getPixelPointer (i, j) = (juce::uint8) qfn::nearestEven (eased * 255.0f);
        }
    }
}

void BypassOverlay::paint (juce::Graphics& g)
{
    const auto f = bypass.getFade();
    if (f <= 0.0f)
        return;

    const auto& sc = KnubLnF::schemeFor (*this);

    // Physical pixels, cached against the overlay's size and the badge's bounds (scaled to pixels as
    // the framework maps the badge into the window).
    const VignetteKey key { getWidth(), getHeight(), placement.badge.transformedBy (juce::AffineTransform::scale (placement.scale)) };
    if (! vignette.isValid() || key != vignetteKey)
        rebuildVignette (key);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setColour (sc.bg.withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, vignetteCover * f))));
        g.drawImageTransformed (vignette, juce::AffineTransform::scale ((float) vignetteReduction), true);
    }

    if (bypass.isLabelLit())
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (placement.scale));
        g.setFont (getUiFontBold (6.88f).withExtraKerningFactor (0.22f));
        g.setColour (sc.primary.withAlpha (alphaByte (f)));
        g.drawText ("BYPASSED", getLabelBounds(), juce::Justification::centred, false);
    }

    paintFlyingLogo (g, f);
}

void BypassOverlay::paintFlyingLogo (juce::Graphics& g, float f)
{
    // The logo slides from the knob to its flight position, grows to 1.9 times its knob size and
    // unwinds to upright as the fade completes; each bounce changes its tint.
    if (logoVariants[0] == nullptr)
        rebuildLogos();

    const auto index = ((bypass.getBounceCount() % 4) + 4) % 4;
    auto* logo = logoVariants[(size_t) index].get();
    if (logo == nullptr || logo->getDrawableBounds().getHeight() <= 0.0f)
        return;

    const auto k = (logoGrowth * f + 1.0f) * faceLogoScale;
    const auto position = bypass.getDrawnLogoPosition();
    const auto theta = (1.0f - f) * (juce::jlimit (0.0f, 1.0f, heat.getShownMacro()) - 1.0f) * knobSweepAngle;

    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (placement.scale));
    g.addTransform (juce::AffineTransform::rotation (theta, position.x, position.y));

    const auto drawCentredDrawable = [&] (juce::Drawable& drawable, float opacity) {
        drawable.setTransform (juce::AffineTransform::scale (k).translated (position.x - k * faceLogoAnchor.x,
                                                                            position.y - k * faceLogoAnchor.y));
        drawable.draw (g, opacity);
    };

    const auto opacity = 0.5f + 0.5f * f;
    if (index != 0)
    {
        // The tinted variant fades in over the plain one.
        if (1.0f - f > 0.0f && logoVariants[0] != nullptr)
            drawCentredDrawable (*logoVariants[0], opacity);
        if (f > 0.0f)
            drawCentredDrawable (*logo, f * opacity);
    }
    else
    {
        drawCentredDrawable (*logo, opacity);
    }
}
} // namespace qfn
