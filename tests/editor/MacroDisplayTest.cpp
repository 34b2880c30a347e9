#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "support/TestEnvironment.h"
#include "ui/editor/BypassAnimation.h"
#include "ui/editor/MacroDisplay.h"

#include <memory>
#include <optional>

namespace
{
using qfn::MacroDisplay;
using qfn::colourSchemeAt;
using qfn::test::colourDistance;

constexpr int relayDisplayScheme = 0; // a dark built-in scheme
constexpr int prismDisplayScheme = 5; // the light built-in scheme

/** The macro display alone, at its own size (267 x 324 design units, scale 1), bound to a
    processor's "knub", with a preset value the test decides and the editor's look-and-feel. */
class MacroDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";
        qfn::test::TestEnvironment::clearConfigFolder();

        processor = std::make_unique<GainAudioProcessor>();
        display = std::make_unique<MacroDisplay> (processor->parameters, [this] (const juce::String& id, double fallback) {
            askedFallback = fallback;
            return id == "knub" && presetKnub.has_value() ? *presetKnub : fallback;
        }, bypass);
        display->setBounds (0, 0, 267, 324);
        look = std::make_unique<qfn::test::SchemeLookAndFeel> (*display, &colourSchemeAt (relayDisplayScheme));
    }

    void TearDown() override
    {
        input.reset();
        look.reset();
        display.reset();
        processor.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    /** The display over the scheme's background, into a fresh image of its own size. */
    juce::Image paintDisplay()
    {
        juce::Image image (juce::Image::ARGB, display->getWidth(), display->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (qfn::KnubLnF::schemeFor (*display).bg);
        display->paintEntireComponent (g, true);
        return image;
    }

    /** The display as a window of its own, painted once (which stores its hit rectangles). */
    void showDisplay()
    {
        input = std::make_unique<qfn::test::PeerInput> (*display);
        qfn::test::renderComponent (*display);
    }

    /** The macro at `knub` (0..127) on the parameter, the slider and the drawn knob at once. */
    void showMacro (float knub)
    {
        auto* parameter = processor->parameters.getParameter ("knub");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (knub));
        display->setMacroValue (knub, juce::dontSendNotification);
        display->getMacroHeat().showMacro (knub / 127.0f);
    }

    float knub() const
    {
        auto* parameter = processor->parameters.getParameter ("knub");
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    juce::Point<float> knobCentreInWindow() const { return input->at (*display, MacroDisplay::knobCentre); }

    /** Lets the slider's pending asynchronous change reach the parameter. */
    static void settle() { qfn::test::pumpMessagesFor (30); }

    static bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return qfn::test::samePixels (a.getClippedImage (area).createCopy(), b.getClippedImage (area).createCopy());
    }

    static double brightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                sum += c.getRed() + c.getGreen() + c.getBlue();
            }
        return sum;
    }

    qfn::BypassAnimation bypass { MacroDisplay::knobCentre };
    std::unique_ptr<GainAudioProcessor> processor;
    std::unique_ptr<MacroDisplay> display;
    std::unique_ptr<qfn::test::SchemeLookAndFeel> look; // after the display: leaves it first
    std::unique_ptr<qfn::test::PeerInput> input;        // the window leaves the desktop first
    std::optional<double> presetKnub;                   // what the loaded preset stores, if anything
    double askedFallback = -1.0;
};

//==============================================================================
// Painting, in the display's own coordinates.

TEST_F (MacroDisplayTest, TheKnobItsHitRectanglesAndTheSparksSitInTheDisplaysOwnCoordinates)
{
    EXPECT_TRUE (display->getKnobArea().isEmpty()); // nothing is hit before the first paint
    paintDisplay();
    EXPECT_EQ (display->getKnobArea(), juce::Rectangle<int> (76, 101, 116, 116));
    EXPECT_TRUE (display->getKnobArea().contains (MacroDisplay::knobCentre.toInt()));
    EXPECT_EQ (display->getParticles().getCentre(), MacroDisplay::knobCentre);
    EXPECT_EQ (display->getParticles().getBounds(), display->getLocalBounds());
}

TEST_F (MacroDisplayTest, WhereverItsParentPlacesItTheDisplayDrawsTheSameFiguresAndHitRectangles)
{
    showMacro (127.0f); // the glow, the lit wordmark and percentage, the whole value arc

    // The display alone at `scale`, its top-left at the image's.
    const auto paintAlone = [this] (float scale) {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (267.0f * scale), juce::roundToInt (324.0f * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (qfn::KnubLnF::schemeFor (*display).bg);
        g.addTransform (juce::AffineTransform::scale (scale));
        display->paintEntireComponent (g, true);
        return image;
    };

    struct Case
    {
        juce::Point<int> position; // design units in the parent
        float scale;               // the display's top-left lands on a whole pixel
    };
    for (const auto& c : { Case { { 215, 33 }, 1.0f }, Case { { 40, 26 }, 2.5f } })
    {
        display->setTransform ({});
        display->setTopLeftPosition (0, 0);
        const auto alone = paintAlone (c.scale);
        const auto valueArea = display->getValueTextArea();

        juce::Component parent;
        parent.setSize (juce::roundToInt (700.0f * c.scale), juce::roundToInt (400.0f * c.scale));
        parent.addAndMakeVisible (*display);
        display->setTopLeftPosition (c.position);
        display->setTransform (juce::AffineTransform::scale (c.scale));

        juce::Image placed (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (placed);
            g.fillAll (qfn::KnubLnF::schemeFor (*display).bg);
            parent.paintEntireComponent (g, true);
        }
        parent.removeChildComponent (display.get());

        // The same pixels, up to the rounding of coordinates computed about another origin.
        const auto where = (c.position.toFloat() * c.scale).toInt();
        int largest = 0;
        for (int y = 0; y < alone.getHeight(); ++y)
            for (int x = 0; x < alone.getWidth(); ++x)
            {
                const auto a = alone.getPixelAt (x, y), b = placed.getPixelAt (where.x + x, where.y + y);
                largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                      std::abs (a.getBlue() - b.getBlue()) });
            }
        EXPECT_LE (largest, 2) << c.position.toString() << " at " << c.scale;
        EXPECT_EQ (display->getValueTextArea(), valueArea) << c.position.toString() << " at " << c.scale;
    }
    display->setTransform ({});
    display->setTopLeftPosition (0, 0);
}

TEST_F (MacroDisplayTest, TheWordmarkGlowsFromTheMacrosHalfWayPointOnDarkSchemesOnly)
{
    const juce::Rectangle<int> wordmark (0, 19, 267, 51);

    for (const auto scheme : { relayDisplayScheme, prismDisplayScheme })
    {
        look->set (&colourSchemeAt (scheme));
        display->getMacroHeat().showMacro (0.5f); // the knob itself stays put
        display->setMacroValue (0.0, juce::dontSendNotification);
        const auto off = paintDisplay();
        display->setMacroValue (63.0, juce::dontSendNotification);
        const auto halfWay = paintDisplay();
        display->setMacroValue (127.0, juce::dontSendNotification);
        const auto full = paintDisplay();

        EXPECT_TRUE (sameArea (off, halfWay, wordmark)) << scheme;
        if (scheme == relayDisplayScheme)
            EXPECT_GT (brightness (full, wordmark), 1.05 * brightness (off, wordmark));
        else
            EXPECT_TRUE (sameArea (off, full, wordmark));
    }
}

TEST_F (MacroDisplayTest, TheValueArcAndPointerFollowTheDisplayedMacro)
{
    const auto& s = colourSchemeAt (relayDisplayScheme);
    const auto centre = MacroDisplay::knobCentre;

    // The top of the arc (radius 67.8 above the centre) is half-way along the primary-secondary gradient.
    const juce::Point<int> arcTop { (int) centre.x, (int) (centre.y - 67.5f) };
    // Along the pointer at 225 degrees (lower left), radius 45.
    const juce::Point<int> lowerLeft { (int) (centre.x - 45.0f * 0.70710678f), (int) (centre.y + 45.0f * 0.70710678f) };

    showMacro (0.0f);
    const auto empty = paintDisplay();
    showMacro (127.0f);
    const auto full = paintDisplay();

    const auto middle = s.primary.interpolatedWith (s.secondary, 0.5f);
    EXPECT_GT (colourDistance (empty.getPixelAt (arcTop.x, arcTop.y), middle), 200);
    EXPECT_LE (colourDistance (full.getPixelAt (arcTop.x, arcTop.y), middle), 30);

    EXPECT_LE (colourDistance (empty.getPixelAt (lowerLeft.x, lowerLeft.y), s.primary), 90);
    EXPECT_GT (colourDistance (full.getPixelAt (lowerLeft.x, lowerLeft.y), s.primary), 200);

    // Values outside 0..1 are clamped for every use.
    display->getMacroHeat().showMacro (1.7f);
    const auto beyond = paintDisplay();
    EXPECT_TRUE (sameArea (beyond, full, { 0, 77, 267, 160 }));
}

TEST_F (MacroDisplayTest, TheKnobFaceLogoIsHiddenWhileTheBypassFadeIsAboveZero)
{
    showMacro (127.0f);
    const juce::Rectangle<int> face (105, 127, 60, 60);

    const auto shown = paintDisplay();
    bypass.showStill (0.01f, MacroDisplay::knobCentre, 0, false);
    const auto hidden = paintDisplay();
    bypass.showStill (1.0f, MacroDisplay::knobCentre, 0, false);
    const auto hiddenToo = paintDisplay();

    EXPECT_FALSE (sameArea (shown, hidden, face));
    EXPECT_TRUE (sameArea (hidden, hiddenToo, face));
}

TEST_F (MacroDisplayTest, TheReadOutAreaFollowsTheValueAlsoUnderTheTypedEntry)
{
    showMacro (127.0f);
    const auto withText = paintDisplay();
    const auto hundred = display->getValueTextArea();
    // Centred on the knob's axis before any shake, 46 units high from 236.
    EXPECT_NEAR (hundred.toFloat().getCentreX(), MacroDisplay::knobCentre.x, 1.0f);
    EXPECT_EQ (hundred.getY(), 236);
    EXPECT_EQ (hundred.getHeight(), 46);

    display->openValueEntry();
    const auto underEntry = paintDisplay();
    EXPECT_EQ (display->getValueTextArea(), hundred);
    EXPECT_FALSE (sameArea (withText, underEntry, hundred)); // the read-out is not drawn

    showMacro (0.0f);
    paintDisplay();
    EXPECT_LT (display->getValueTextArea().getWidth(), hundred.getWidth()); // "0" is narrower than "100"
    display->cancelValueEntry();
    qfn::test::pumpMessagesFor (20);
}

//==============================================================================
// Input through the display's own window.

TEST_F (MacroDisplayTest, AVerticalDragThroughThePeerTurnsTheKnobAndTheParameterFollows)
{
    showDisplay();
    showMacro (27.0f);

    const auto start = knobCentreInWindow();
    input->move (start);
    input->press (start);
    ASSERT_TRUE (display->isDragging());

    // 100 px up: 27 + 63.5 = 90.5, which the parameter's whole steps make 91; beyond the top it clamps.
    input->press (start.translated (0.0f, -100.0f));
    EXPECT_DOUBLE_EQ (display->getMacroValue(), 91.0);
    input->press (start.translated (0.0f, -400.0f));
    EXPECT_DOUBLE_EQ (display->getMacroValue(), 127.0);
    input->press (start.translated (0.0f, -100.0f));
    input->release (start.translated (0.0f, -100.0f));
    EXPECT_FALSE (display->isDragging());

    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return knub() == 91.0f; }));

    // A press beside the knob (the display's top-left corner) is no drag.
    input->move (input->at (*display, { 4.0f, 4.0f }));
    input->press (input->at (*display, { 4.0f, 4.0f }));
    EXPECT_FALSE (display->isDragging());
    input->release (input->at (*display, { 4.0f, 4.0f }));
    settle();
}

TEST_F (MacroDisplayTest, ADoubleClickOnTheKnobResetsToTheProvidersValue)
{
    showDisplay();
    const auto* parameter = processor->parameters.getParameter ("knub");
    const auto parameterDefault = (double) parameter->convertFrom0to1 (parameter->getDefaultValue());

    struct Case
    {
        std::optional<double> stored; // what the provider answers for "knub"
        double expected;
    };
    for (const auto& c : { Case { 80.0, 80.0 }, Case { std::nullopt, parameterDefault } })
    {
        presetKnub = c.stored;
        showMacro (5.0f);
        qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); // a new click count
        input->doubleClick (knobCentreInWindow());
        EXPECT_DOUBLE_EQ (display->getMacroValue(), c.expected);
        EXPECT_DOUBLE_EQ (askedFallback, parameterDefault); // the provider is asked with the default
        settle();
        EXPECT_FLOAT_EQ (knub(), (float) c.expected);
    }
}

TEST_F (MacroDisplayTest, ARightClickOnThePercentageOpensAnEntryThatTakesATypedPercent)
{
    showDisplay();
    showMacro (64.0f);
    input->click (input->at (*display, display->getValueTextArea().toFloat().getCentre()), qfn::test::rightButton);
    ASSERT_TRUE (display->getValueEntry().isOpen());
    auto& field = *display->getValueEntry().getField();
    EXPECT_EQ (field.getText(), "50"); // 64 x 100 / 127 = 50.39
    EXPECT_EQ (field.getBounds(), display->getValueTextArea());

    // Typed over the selection: 25 % of 127 is 31.75, which the parameter's whole steps make 32.
    input->type ("25");
    input->key (juce::KeyPress::returnKey);
    settle();
    EXPECT_FALSE (display->getValueEntry().isOpen());
    EXPECT_FLOAT_EQ (knub(), 32.0f);
}
} // namespace
