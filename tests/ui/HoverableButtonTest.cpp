#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/ManualClock.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/AdvancedToggle.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/PresetPill.h"
#include "ui/controls/SettingsCog.h"
#include "ui/controls/SoftClipBadge.h"
#include "ui/controls/SyncBadge.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::AdvancedToggle;
using qfn::HoverableButton;
using qfn::IconButton;
using qfn::PresetPill;
using qfn::SettingsCog;
using qfn::SoftClipBadge;
using qfn::SyncBadge;
using qfn::test::HoverPointer;
using qfn::test::renderComponent;

struct HoverProbe : IconButton
{
    HoverProbe() : IconButton (IconButton::next, "Next") { setSize (28, 22); }
    using HoverableButton::hoverTween;
};

struct PillProbe : PresetPill
{
    PillProbe() { setSize (120, 22); }
    using PresetPill::openTween;
};

/** The Tweens run on the test's own clock: time passes only where the test moves it. The pointer
    reaches the buttons through their windows. */
class HoverableButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
    }

    qfn::test::ManualClock clock;
};

TEST_F (HoverableButtonTest, HoverRunsOnEnterAndReversesFromWhereItStands)
{
    HoverProbe button;
    EXPECT_FALSE (button.isTimerRunning()); // idle after construction

    HoverPointer pointer (button);
    pointer.enter();
    EXPECT_TRUE (button.hoverTween.forward);
    EXPECT_TRUE (button.isTimerRunning());

    clock.advanceMs (70);     // half of the 140 ms run
    renderComponent (button); // the Tween advances only while painting
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.5f);

    pointer.leave();
    EXPECT_FALSE (button.hoverTween.forward);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.5f); // no snap: the highlight never jumps

    clock.advanceMs (35);
    renderComponent (button);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.25f);
}

TEST_F (HoverableButtonTest, HoverMovesByTheClockNotByHowLongTheMachineTakesBetweenFrames)
{
    // A loaded machine: the steps of the test lie far apart in real time.
    HoverProbe button;
    HoverPointer pointer (button);
    pointer.enter();
    juce::Thread::sleep (60);
    renderComponent (button);
    EXPECT_EQ (button.hoverTween.progress, 0.0f);

    clock.advanceMs (14);
    juce::Thread::sleep (60);
    renderComponent (button);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.1f);
}

TEST_F (HoverableButtonTest, TimerStopsAtTheFirstTickAfterTheHoverComesToRest)
{
    HoverProbe button;
    HoverPointer pointer (button);
    pointer.enter();

    button.timerCallback(); // still moving: keeps ticking
    EXPECT_TRUE (button.isTimerRunning());

    clock.advanceMs (200);
    renderComponent (button);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 1.0f);
    button.timerCallback();
    EXPECT_FALSE (button.isTimerRunning());

    pointer.leave(); // leaving starts it again
    EXPECT_TRUE (button.isTimerRunning());
}

TEST_F (HoverableButtonTest, ASubclassAnimationKeepsTheTimerRunningAfterTheHoverRests)
{
    PillProbe pill;
    pill.setOpen (true);
    EXPECT_TRUE (pill.isTimerRunning());
    EXPECT_TRUE (pill.isExtraAnimationRunning());

    pill.timerCallback(); // hover at rest, chevron still turning
    EXPECT_TRUE (pill.isTimerRunning());

    clock.advanceMs (300);
    renderComponent (pill);
    EXPECT_FALSE (pill.isExtraAnimationRunning());
    pill.timerCallback();
    EXPECT_FALSE (pill.isTimerRunning());
}

TEST_F (HoverableButtonTest, ButtonsThatDrawNothingWithoutASchemeStillComeToRest)
{
    struct SyncProbe : SyncBadge
    {
        using HoverableButton::hoverTween;
    };
    struct ToggleProbe : AdvancedToggle
    {
        using HoverableButton::hoverTween;
        using AdvancedToggle::openTween;
    };
    SyncProbe sync;
    ToggleProbe toggle;
    sync.setSize (46, 15);
    toggle.setSize (116, 18);

    HoverPointer onSync (sync);
    onSync.enter();
    HoverPointer onToggle (toggle);
    onToggle.enter();
    toggle.setOpen (true);
    clock.advanceMs (500);
    renderComponent (sync);
    renderComponent (toggle);

    sync.timerCallback();
    toggle.timerCallback();
    EXPECT_FALSE (sync.isTimerRunning());
    EXPECT_FALSE (toggle.isTimerRunning());
}

TEST_F (HoverableButtonTest, ConstructionSetsNameCursorClickToggleAndTooltip)
{
    IconButton icon (IconButton::shuffle, "Shuffle");
    SoftClipBadge softClip;
    SyncBadge sync;
    SettingsCog cog;
    PresetPill pill;
    AdvancedToggle toggle;

    struct Expected
    {
        juce::Button& button;
        const char* name;
        bool pointingHand, togglesOnClick;
        const char* tooltip;
    };
    const Expected table[] = {
        //  button    name        hand   toggles tooltip
        { icon,     "Shuffle",  true,  false, "" },
        { softClip, "SoftClip", true,  true,  "SOFT CLIP - Rounds off peaks so nothing clips harshly" },
        { sync,     "SYNC",     false, true,  "" },
        { cog,      "Settings", true,  false, "Settings" },
        { pill,     "Preset",   true,  false, "" },
        { toggle,   "advanced", true,  false, "" },
    };

    for (const auto& e : table)
    {
        EXPECT_EQ (e.button.getName(), e.name);
        EXPECT_EQ (e.button.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), e.pointingHand) << e.name;
        EXPECT_EQ (e.button.getClickingTogglesState(), e.togglesOnClick) << e.name;
        EXPECT_EQ (e.button.getTooltip(), e.tooltip) << e.name;
    }
    EXPECT_TRUE (softClip.isPaintingUnclipped());
}

TEST_F (HoverableButtonTest, DegenerateSizesPaintWithoutFault)
{
    const auto& s = colourSchemeAt (0);
    IconButton shuffle (IconButton::shuffle, "Shuffle"), save (IconButton::save, "Save");
    SoftClipBadge softClip;
    SyncBadge sync;
    SettingsCog cog;
    PresetPill pill;
    AdvancedToggle toggle;
    juce::Component owner; // the buttons take the look-and-feel from their parent
    const qfn::test::SchemeLookAndFeel look (owner, &s);
    for (auto* button : std::initializer_list<juce::Button*> { &shuffle, &save, &softClip, &sync, &cog, &pill, &toggle })
        owner.addChildComponent (button);

    for (auto* button : std::initializer_list<juce::Button*> { &shuffle, &save, &softClip, &sync, &cog, &pill, &toggle })
        for (const auto size : { juce::Point<int> { 0, 0 }, { 1, 1 }, { 3, 40 }, { 40, 3 } })
        {
            button->setSize (size.x, size.y);
            renderComponent (*button); // must neither assert nor crash
        }
}
} // namespace
