#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/EditorFixture.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <cmath>

using qfn::colourSchemeAt;

namespace
{

using qfn::test::colourDistance;

constexpr int prismScheme = 5; // the light built-in scheme
constexpr int relayScheme = 0;

class EditorPaintTest : public qfn::test::EditorFixture
{
protected:
    /** The bypass overlay alone into a fresh transparent image (it covers the whole editor). */
    juce::Image paintOverlay()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        bypassOverlay().paintEntireComponent (g, true);
        return image;
    }

    /** The editor with its background cache in use (no resize in the last 0.25 s). */
    GainAudioProcessorEditor& makeSettledEditor()
    {
        auto& e = makeEditor();
        clock.advanceMs (qfn::EditorBackground::directAfterResizeSeconds * 1000.0 + 1.0);
        return e;
    }

    /** Sets the macro for both the read-out (slider) and the display (smoothed value). */
    void showMacro (float knub)
    {
        setMacro (knub);
        macroDisplay().getMacroHeat().showMacro (knub / 127.0f);
    }

    /** The clock the background cache's hold-off after a resize is measured on: it stands still
        unless a test moves it, so a slow paint cannot end the hold-off early. */
    qfn::test::ManualClock clock;

    static bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return qfn::test::samePixels (a.getClippedImage (area).createCopy(), b.getClippedImage (area).createCopy());
    }

    /** The closest distance of any pixel in `area` to `colour`, counting pixels above `minAlpha`. */
    static int closestTo (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int minAlpha = 240)
    {
        auto best = 1 << 30;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > minAlpha)
                    best = std::min (best, colourDistance (c, colour));
        return best;
    }
};

//==============================================================================
TEST_F (EditorPaintTest, AfterASchemeChangeTheWindowLooksAsAnEditorOpenedInThatScheme)
{
    // Every section caches something drawn in the scheme's colours (artwork, marks, shadows, the
    // background picture): a change must reach all of them.
    setting (qfn::settingsKeys::advancedOpen, false); // the panel's toggle animates on the real clock
    const auto snapshot = [this] (int scheme, int firstScheme) {
        editor.reset();
        auto& e = makeSettledEditor();
        e.applyTheme (firstScheme);
        processor->outputLevel = 0.0f;
        showMacro (90.0f);
        run (0.1);
        e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f); // painted once: the caches fill
        e.applyTheme (scheme);
        run (2.0); // the level envelope falls to rest: no shake, no sparks
        return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    };

    for (const auto& [scheme, before] : { std::pair { relayScheme, prismScheme }, std::pair { prismScheme, relayScheme } })
        EXPECT_TRUE (qfn::test::samePixels (snapshot (scheme, before), snapshot (scheme, scheme))) << scheme;
}

//==============================================================================
TEST_F (EditorPaintTest, WithoutBypassTheOverlayDrawsNothing)
{
    auto& e = makeSettledEditor();
    e.getBypassAnimation().showStill (0.0f, { 349.5f, 192.0f }, 0, true);
    EXPECT_EQ (qfn::test::countInk (paintOverlay()), 0);
    EXPECT_FALSE (bypassOverlay().getVignette().isValid());
}

TEST_F (EditorPaintTest, TheVignetteCoversTheWindowExceptAroundTheBrandBadge)
{
    auto& e = makeSettledEditor();
    e.applyTheme (relayScheme);
    e.getBypassAnimation().showStill (1.0f, { 349.5f, 192.0f }, 0, false);

    const auto overlay = paintOverlay();
    const auto& vignette = bypassOverlay().getVignette();
    ASSERT_TRUE (vignette.isValid());
    EXPECT_EQ (vignette.getBounds(), juce::Rectangle<int> (0, 0, 175, 171)); // (700 + 3) / 4, (683 + 3) / 4

    const auto corner = overlay.getPixelAt (690, 670);
    EXPECT_NEAR (corner.getAlpha(), 224, 1); // 0.88 of full
    EXPECT_LE (colourDistance (corner, colourSchemeAt (relayScheme).bg), 3);

    const auto& badge = brandBadge();
    const auto badgeCentre = bypassOverlay().getLocalArea (&badge, badge.getLocalBounds()).getCentre();
    EXPECT_LE (overlay.getPixelAt (badgeCentre.x, badgeCentre.y).getAlpha(), 8);

    // The key holds: painting again reuses the image; a new size rebuilds it.
    const auto image = vignette;
    paintOverlay();
    EXPECT_EQ (bypassOverlay().getVignette(), image);
    e.setEditorScale (1.1f);
    paintOverlay();
    EXPECT_NE (bypassOverlay().getVignette(), image);

    // Half faded: half of the cover.
    e.getBypassAnimation().showStill (0.5f, { 349.5f, 192.0f }, 0, false);
    EXPECT_NEAR (paintOverlay().getPixelAt (760, 740).getAlpha(), 112, 1);
}

TEST_F (EditorPaintTest, TheBypassedLabelBlinksUnderTheMakerName)
{
    auto& e = makeSettledEditor();
    e.applyTheme (relayScheme);
    auto& bypass = e.getBypassAnimation();
    const juce::Point<float> farFromTheLabel { 500.0f, 250.0f };
    bypass.showStill (1.0f, farFromTheLabel, 0, false);

    const auto label = bypassOverlay().getLabelBounds();
    const auto layout = brandBadge().wordmarkLayout();
    const auto badge = brandBadge().getBounds().toFloat(); // the header sits at the editor's top-left
    EXPECT_FLOAT_EQ (label.getX(), badge.getX() + layout.x);
    EXPECT_FLOAT_EQ (label.getWidth(), layout.width);
    EXPECT_FLOAT_EQ (label.getHeight(), 8.0f);
    EXPECT_FLOAT_EQ (label.getCentreY(), (badge.getY() + layout.baseline + 33.0f) / 2.0f);

    bypass.showStill (1.0f, farFromTheLabel, 0, true);
    const auto lit = paintOverlay();
    bypass.showStill (1.0f, farFromTheLabel, 0, false);
    const auto dark = paintOverlay();
    const auto area = label.getSmallestIntegerContainer();
    EXPECT_FALSE (sameArea (lit, dark, area));
    const auto primary = colourSchemeAt (relayScheme).primary;
    EXPECT_LT (closestTo (lit, area, primary, 0) + 50, closestTo (dark, area, primary, 0));
    EXPECT_TRUE (sameArea (lit, dark, { 0, 40, 700, 300 }));

    // At every scale the label lies under the name where the window really shows the badge and the
    // header's bottom edge.
    for (const auto scale : { 0.7f, 2.5f })
    {
        e.setEditorScale (scale);
        const auto shownBadge = editor->getLocalArea (&brandBadge(), brandBadge().getLocalBounds().toFloat());
        const auto headerBottom = editor->getLocalArea (&header(), header().getLocalBounds().toFloat()).getBottom();
        const auto scaled = bypassOverlay().getLabelBounds() * scale;
        EXPECT_NEAR (scaled.getX(), shownBadge.getX() + layout.x * scale, 0.01f) << scale;
        EXPECT_NEAR (scaled.getCentreY(), (shownBadge.getY() + layout.baseline * scale + headerBottom) / 2.0f, 0.01f) << scale;
    }

    // A badge with no room for the name gives it no width.
    brandBadge().setBounds (50, 4, 21, 21);
    EXPECT_FLOAT_EQ (bypassOverlay().getLabelBounds().getWidth(), 0.0f);
}

TEST_F (EditorPaintTest, EachBounceTintsTheFlyingLogo)
{
    auto& e = makeSettledEditor();
    e.applyTheme (relayScheme);
    const auto& s = colourSchemeAt (relayScheme);
    auto& bypass = e.getBypassAnimation();
    const juce::Point<float> flight { 500.0f, 250.0f };
    const juce::Rectangle<int> logoArea (440, 190, 120, 120);

    struct Case
    {
        int bounces;
        juce::Colour tint;
    };
    for (const auto& c : { Case { 0, s.text }, Case { 5, s.primary }, Case { 2, s.secondary }, Case { 7, s.fxAccent },
                           Case { -3, s.primary } })
    {
        bypass.showStill (1.0f, flight, c.bounces, false);
        const auto overlay = paintOverlay();
        EXPECT_LE (closestTo (overlay, logoArea, c.tint), 12) << c.bounces;
        if (c.bounces % 4 != 0)
        {
            EXPECT_GT (closestTo (overlay, logoArea, s.text), 40) << c.bounces; // the plain logo is gone at full fade
        }
    }

    // Half faded the plain logo shows under the tinted one; the logo sits between the knob and its
    // flight position.
    bypass.showStill (0.5f, flight, 5, false);
    const auto half = paintOverlay();
    EXPECT_GT (qfn::test::countInk (half.getClippedImage ({ 390, 190, 60, 60 }).createCopy(), 200), 0);
}
} // namespace
