#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/ControlPointer.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/TextSlider.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::createParameterLayout;

namespace
{
using qfn::TextSlider;
using qfn::getUiFont;
using qfn::test::GestureLog;
using qfn::test::leftButton;
using qfn::test::leftWithShift;

constexpr int anchorY = 10;

/** The MIX and DRY strips on the processor's real user-facing layout, sized as the editor places
    them (100 x 21). */
class TextSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
        for (auto* strip : { &mix, &dry })
        {
            strip->setSize (100, 21);
        }
        dry.setValueKind (TextSlider::decibelKind);
    }

    void TearDown() override { pointer.reset(); }

    /** Puts `strip` alone at (20, 20) in the test window, the window on the desktop. The pointer is
        parked outside the strip first: a strip appearing under it would be hovered. Input below
        goes through the window's peer. */
    void show (TextSlider& strip)
    {
        if (strip.getParentComponent() == &window)
            return;
        if (pointer == nullptr)
        {
            window.setSize (300, 100);
            pointer = std::make_unique<qfn::test::ControlPointer> (window);
        }
        pointer->moveTo (window, elsewhereInWindow);
        window.removeAllChildren();
        window.addAndMakeVisible (strip);
        strip.setTopLeftPosition (20, 20);
    }

    /** A press at the anchor height; drag then moves to anchorY - up (up is positive) with the
        button held. Successive presses alternate between two spots 12 px apart, so quick ones are
        never taken as a double click. */
    void press (TextSlider& strip, juce::ModifierKeys mods = leftButton)
    {
        show (strip);
        pressX = pressX == anchorX ? anchorX + 12.0f : anchorX;
        pointer->press (strip, { pressX, (float) anchorY }, mods);
    }

    /** `sideways` moves the pointer off the press's column, so a drag can reach the strip without
        any vertical travel. */
    void drag (TextSlider& strip, int up, juce::ModifierKeys mods = leftButton, float sideways = 0.0f)
    {
        pointer->dragTo (strip, { pressX + sideways, (float) (anchorY - up) }, mods);
    }

    void release() { pointer->release(); }

    float dragFrom (TextSlider& strip, const char* id, float start, int up, juce::ModifierKeys mods = leftButton)
    {
        harness.set (id, start);
        press (strip, mods);
        drag (strip, up, mods, 1.0f); // with a pixel sideways, so that no travel up is a move too
        release();
        return harness.get (id);
    }

    void doubleClick (TextSlider& strip, juce::Point<float> p)
    {
        show (strip);
        pointer->doubleClick (strip, p);
    }

    void pressKeyToClose (TextSlider& strip, int keyCode)
    {
        EXPECT_TRUE (pointer->pressKeyUntil (keyCode, [&] { return strip.getTextEntry() == nullptr; }));
    }

    qfn::test::PeerInput& input() { return pointer->peerInput(); }

    /** Opens the entry with a double click over the value. */
    void openEntry (TextSlider& strip)
    {
        doubleClick (strip, strip.getValueArea().getCentre());
        ASSERT_NE (strip.getTextEntry(), nullptr);
        ASSERT_TRUE (strip.getTextEntry()->hasKeyboardFocus (false));
    }

    /** Puts `text` in the open entry and presses Return. */
    void typeAndReturn (TextSlider& strip, const juce::String& text)
    {
        ASSERT_NE (strip.getTextEntry(), nullptr);
        strip.getTextEntry()->setText (text, false);
        pressKeyToClose (strip, juce::KeyPress::returnKey);
    }

    static constexpr float anchorX = 5.0f;
    const juce::Point<float> elsewhereInWindow { 280.0f, 90.0f };

    qfn::test::ModuleHarness harness { [] (auto& layout) { layout = createParameterLayout(); } };
    TextSlider mix { harness.getState(), qfn::ids::mix, "MIX" };      // 0..100 %, step 0.1
    TextSlider dry { harness.getState(), qfn::ids::dryGain, "DRY" };  // -18..18 dB, step 0.1
    qfn::test::SchemeLookAndFeel mixLook { mix }, dryLook { dry };     // registry entry 0
    juce::Component window;
    std::unique_ptr<qfn::test::ControlPointer> pointer; // first out: the window leaves before the strips
    float pressX = anchorX;
};

TEST_F (TextSliderTest, ValueTextsInPercentAndDecibels)
{
    struct Case { const TextSlider* strip; float value; const char* expected; };
    const Case cases[] = {
        { &dry, -0.04f, "0.0 dB" }, { &dry, 0.0f, "0.0 dB" }, { &dry, 1.5f, "+1.5 dB" }, { &dry, -12.0f, "-12.0 dB" },
        { &dry, 0.26f, "+0.3 dB" }, { &mix, 49.6f, "50 %" }, { &mix, 0.0f, "0 %" }, { &mix, 100.0f, "100 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.strip->formatValue (c.value), c.expected) << c.value;
}

TEST_F (TextSliderTest, ShownValueFollowsTheParameterOnlyThroughRefresh)
{
    mix.refresh();
    EXPECT_EQ (mix.getValueText(), "100 %");
    harness.set (qfn::ids::mix, 49.6f);
    EXPECT_EQ (mix.getValueText(), "100 %"); // not listening: the frame timer's refresh picks it up
    mix.refresh();
    EXPECT_EQ (mix.getValueText(), "50 %");

    harness.set (qfn::ids::dryGain, 1.5f);
    dry.refresh();
    EXPECT_EQ (dry.getValueText(), "+1.5 dB");
}

TEST_F (TextSliderTest, CoarseDragCovers160PixelsAndFineDragStepsPer8Pixels)
{
    struct Case { TextSlider* strip; const char* id; float start; int up; bool fine; float expected; const char* what; };
    const Case cases[] = {
        { &mix, qfn::ids::mix, 0.0f, 160, false, 100.0f, "160 px cover the range" },
        { &mix, qfn::ids::mix, 0.0f, 80, false, 50.0f, "half of it" },
        { &dry, qfn::ids::dryGain, 18.0f, -160, false, -18.0f, "downwards" },
        { &dry, qfn::ids::dryGain, 0.0f, 500, false, 18.0f, "clamped" },
        { &dry, qfn::ids::dryGain, 1.5f, 8, true, 1.6f, "0.1 dB per 8 px" },
        { &dry, qfn::ids::dryGain, 1.5f, -20, true, 1.2f, "20 px round (halves away from zero) to 3 steps" },
        { &dry, qfn::ids::dryGain, 17.9f, 40, true, 18.0f, "fine steps clamp to the range" },
        { &mix, qfn::ids::mix, 40.0f, 8, true, 41.0f, "1 % per 8 px" },
        { &mix, qfn::ids::mix, 40.4f, 0, true, 40.0f, "the anchor is rounded to the step grid" },
        { &mix, qfn::ids::mix, 40.0f, -16, true, 38.0f, "downwards" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (dragFrom (*c.strip, c.id, c.start, c.up, c.fine ? leftWithShift : leftButton), c.expected, 1e-4f) << c.what;
}

TEST_F (TextSliderTest, DragIsOneGestureAndShiftReanchorsWithoutAJump)
{
    GestureLog log (*dry.getParameter());
    harness.set (qfn::ids::dryGain, 0.0f);

    press (dry);
    EXPECT_EQ (log.begins, 1);
    drag (dry, 40);
    EXPECT_NEAR (harness.get (qfn::ids::dryGain), 9.0f, 1e-4f); // 36 dB over 160 px
    EXPECT_EQ (dry.getValueText(), "+9.0 dB");                  // refreshed by the drag itself

    drag (dry, 40, leftWithShift, 1.0f); // shift pressed, the pointer moved sideways only
    EXPECT_NEAR (harness.get (qfn::ids::dryGain), 9.0f, 1e-4f);
    drag (dry, 56, leftWithShift);
    EXPECT_NEAR (harness.get (qfn::ids::dryGain), 9.2f, 1e-4f);
    drag (dry, 56, leftButton, 1.0f); // shift released
    EXPECT_NEAR (harness.get (qfn::ids::dryGain), 9.2f, 1e-4f);
    drag (dry, 76);
    EXPECT_NEAR (harness.get (qfn::ids::dryGain), 13.7f, 1e-4f);

    EXPECT_EQ (log.ends, 0);
    release();
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    EXPECT_FALSE (dry.isDragging());
}

TEST_F (TextSliderTest, ValueAreaIsTheValueColumnWidenedToTheLeftAndTheGroupIsCentred)
{
    const auto font = getUiFont (TextSlider::fontHeight, true);
    auto width = [&font] (const juce::String& t) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, t, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };
    const auto valueColumn = std::max (width ("-18.0 dB"), width ("+18.0 dB"));
    const auto labelWidth = width ("DRY");

    const auto area = dry.getValueArea();
    EXPECT_FLOAT_EQ (area.getWidth(), valueColumn + 12.0f);
    EXPECT_FLOAT_EQ (area.getHeight(), 21.0f);
    const auto leftMargin = area.getRight() - valueColumn - 9.0f - labelWidth;
    EXPECT_NEAR (leftMargin, 100.0f - area.getRight(), 1e-3f); // equal margins around the group

    dry.setSize (30, 21); // no room: the value column hugs the right margin
    EXPECT_FLOAT_EQ (dry.getValueArea().getRight(), 23.0f);
}

TEST_F (TextSliderTest, DoubleClickOutsideTheValueResetsAtOnceToTheProvidersValue)
{
    harness.set (qfn::ids::mix, 30.0f);
    GestureLog log (*mix.getParameter());
    const auto left = juce::Point<float> (mix.getValueArea().getX() - 1.0f, 10.0f);

    doubleClick (mix, left);
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::mix), 100.0f); // the parameter's own default
    EXPECT_EQ (mix.getValueText(), "100 %");
    EXPECT_EQ (log.begins, 3); // an empty drag gesture for each press, then the reset's own
    EXPECT_EQ (log.ends, 3);
    EXPECT_EQ (log.changes, 1);
    EXPECT_EQ (log.changesOutsideGestures, 0);

    juce::String askedFor;
    mix.setDefaultValueProvider ([&] (const juce::String& id, double fallback) {
        askedFor = id;
        return fallback == 100.0 ? 62.5 : -1.0;
    });
    doubleClick (mix, left);
    EXPECT_EQ (askedFor, qfn::ids::mix);
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::mix), 62.5f);

    mix.setDefaultValueProvider ([] (const juce::String&, double) { return 250.0; });
    doubleClick (mix, left);
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::mix), 100.0f); // clamped to the range
    EXPECT_EQ (mix.getTextEntry(), nullptr);
}

struct CommitCase
{
    bool decibels;
    const char* typed;
    float expected;
};

TEST_F (TextSliderTest, TypedEntryCommitsClampedAndSnappedInOneGesture)
{
    const CommitCase cases[] = {
        { true, "+1.5 dB", 1.5f },   // the entry's own text commits to the same value
        { true, "-3", -3.0f },
        { true, "12.34", 12.3f },    // snapped to the 0.1 step
        { true, "-40 dB", -18.0f },  // clamped, never rejected
        { false, "150", 100.0f },
        { false, "25 %", 25.0f },
        { false, "", 0.0f },         // no number reads 0
    };

    for (const auto& c : cases)
    {
        auto& strip = c.decibels ? dry : mix;
        const auto* id = c.decibels ? qfn::ids::dryGain : qfn::ids::mix;
        harness.set (id, 10.0f);
        openEntry (strip); // its presses open and close gestures of their own, without a change
        GestureLog log (*strip.getParameter());
        typeAndReturn (strip, c.typed);
        EXPECT_NEAR (harness.get (id), c.expected, 1e-4f) << c.typed;
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        EXPECT_EQ (strip.getTextEntry(), nullptr);
    }
}

TEST_F (TextSliderTest, EntryOpensOverTheValueWithItsTextAndOnlyWithAScheme)
{
    harness.set (qfn::ids::dryGain, 1.5f);
    doubleClick (dry, dry.getValueArea().getCentre());
    auto* field = dry.getTextEntry();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "+1.5 dB"); // refreshed before it opened
    EXPECT_EQ (field->getBounds(), dry.getValueArea().toNearestInt());
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 7));
    ASSERT_TRUE (field->hasKeyboardFocus (false));
    input().type ("x-2,5y");
    EXPECT_EQ (field->getText(), "-25");

    doubleClick (dry, dry.getValueArea().getCentre()); // already open (the field takes it): kept
    EXPECT_EQ (dry.getTextEntry(), field);
    press (dry);                                       // mouse downs are ignored while it is open
    EXPECT_FALSE (dry.isDragging());
    release();
    dry.closeTextEntry();

    mixLook.detach(); // no scheme: no entry
    doubleClick (mix, mix.getValueArea().getCentre());
    EXPECT_EQ (mix.getTextEntry(), nullptr);
}

TEST_F (TextSliderTest, EscapeFollowedByAClickElsewhereChangesNothing)
{
    harness.set (qfn::ids::dryGain, 2.0f);

    doubleClick (dry, dry.getValueArea().getCentre());
    ASSERT_NE (dry.getTextEntry(), nullptr);
    dry.getTextEntry()->setText ("-9", false);
    pressKeyToClose (dry, juce::KeyPress::escapeKey);
    EXPECT_EQ (dry.getTextEntry(), nullptr);
    EXPECT_EQ (dry.getOutsideClickCommitter(), nullptr);
    dry.commitTextEntry(); // what a late outside-click commit does
    qfn::test::pumpMessagesFor (50);
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::dryGain), 2.0f);

    doubleClick (dry, dry.getValueArea().getCentre()); // while open, an outside click commits later
    dry.getTextEntry()->setText ("-9", false);
    ASSERT_NE (dry.getOutsideClickCommitter(), nullptr);
    input().click (input().at (window, elsewhereInWindow));
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::dryGain), 2.0f);
    qfn::test::pumpMessagesUntil ([&] { return dry.getTextEntry() == nullptr; });
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::dryGain), -9.0f);
    EXPECT_EQ (dry.getTextEntry(), nullptr);
}

TEST_F (TextSliderTest, MissingParameterMakesAnInertStrip)
{
    TextSlider strip (harness.getState(), "no_such_id", "GONE");
    strip.setSize (100, 21);
    const qfn::test::SchemeLookAndFeel look (strip, &colourSchemeAt (0));
    EXPECT_EQ (strip.getParameter(), nullptr);
    EXPECT_EQ (strip.getValueText(), "0 %");
    EXPECT_FLOAT_EQ (strip.getValueArea().getWidth(), 12.0f); // a value column 0 wide

    press (strip);
    EXPECT_FALSE (strip.isDragging());
    release();
    doubleClick (strip, strip.getValueArea().getCentre());
    EXPECT_EQ (strip.getTextEntry(), nullptr);
    strip.refresh();
}

TEST_F (TextSliderTest, BackgroundBrightensOnHoverAndMoreWhileDragging)
{
    auto backgroundOf = [this] {
        juce::Image image (juce::Image::ARGB, 100, 21, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        mix.paintEntireComponent (g, false);
        return image.getPixelAt (50, 1); // above the text, inside the cut corners
    };
    const auto accent = colourSchemeAt (0).panelAccent;

    EXPECT_EQ (backgroundOf(), accent.brighter (0.1f));
    show (mix);
    pointer->moveTo (mix, { 5.0f, 5.0f });
    EXPECT_EQ (backgroundOf(), accent.brighter (0.22f));
    press (mix);
    EXPECT_EQ (backgroundOf(), accent.brighter (0.34f));
    release();

    mixLook.detach(); // no scheme, nothing drawn
    EXPECT_EQ (backgroundOf(), juce::Colour());
}
} // namespace

//==============================================================================
// Input through the window's peer, as the window system delivers it.

namespace
{
/** The DRY strip at (20, 20) in the test window, 300 x 100. */
class TextSliderOnScreenTest : public TextSliderTest
{
protected:
    void SetUp() override
    {
        TextSliderTest::SetUp();
        if (IsSkipped())
            return;
        show (dry);
    }

    juce::Point<float> onValue() { return input().at (dry, dry.getValueArea().getCentre()); }
};
} // namespace

TEST_F (TextSliderOnScreenTest, DoubleClickOpensAnEntryThatStaysUntilReturnOrAClickElsewhere)
{
    harness.set (qfn::ids::dryGain, 2.0f);
    input().doubleClick (onValue());
    qfn::test::pumpMessagesUntil ([&] { return dry.getTextEntry() != nullptr; });
    ASSERT_NE (dry.getTextEntry(), nullptr);
    EXPECT_TRUE (dry.getTextEntry()->isShowing());

    input().type ("-9");
    input().key (juce::KeyPress::returnKey);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::dryGain) == -9.0f; }));
    EXPECT_EQ (dry.getTextEntry(), nullptr);

    input().doubleClick (onValue());
    qfn::test::pumpMessagesUntil ([&] { return dry.getTextEntry() != nullptr; });
    ASSERT_NE (dry.getTextEntry(), nullptr);
    input().type ("4");
    input().click (input().at (window, { 280.0f, 90.0f }));
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::dryGain) == 4.0f; }));
    EXPECT_EQ (dry.getTextEntry(), nullptr);
}

TEST_F (TextSliderOnScreenTest, AStripDeletedMidDragEndsItsGesture)
{
    GestureLog log (*mix.getParameter());
    {
        TextSlider doomed (harness.getState(), qfn::ids::mix, "MIX");
        const qfn::test::SchemeLookAndFeel look (doomed, &colourSchemeAt (0));
        window.addAndMakeVisible (doomed);
        doomed.setBounds (20, 60, 100, 21);
        const auto grab = input().at (doomed, { 5.0f, 10.0f });
        input().pressAndDrag (grab, grab + juce::Point<float> (0.0f, -20.0f));
        ASSERT_TRUE (doomed.isDragging());
        ASSERT_EQ (log.begins, 1);
    } // the editor closes with the button still held

    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
}
