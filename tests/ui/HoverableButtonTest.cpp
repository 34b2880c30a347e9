#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/FrameClockHost.h"
#include "support/PeerInput.h"
#include "support/RepaintProbe.h"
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
using qfn::test::FrameClockHost;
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

/** The Tweens run on a frame clock that the test owns (FrameClockHost, as the editor owns one):
    time passes only where the test runs a frame. The pointer reaches the buttons through their
    windows. */
class HoverableButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
    }
};

TEST_F (HoverableButtonTest, HoverRunsOnEnterAndReversesFromWhereItStands)
{
    HoverProbe button;
    FrameClockHost host (button);
    EXPECT_FALSE (button.isAnimating()); // idle after construction

    HoverPointer pointer (host);
    pointer.enter();
    EXPECT_TRUE (button.hoverTween.forward);
    EXPECT_TRUE (button.isAnimating());

    host.frameAfter (70);     // half of the 140 ms run
    renderComponent (button); // the Tween advances to the frame's time while painting
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.5f);

    pointer.leave();
    EXPECT_FALSE (button.hoverTween.forward);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.5f); // no snap: the highlight never jumps

    host.frameAfter (35);
    renderComponent (button);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.25f);
}

TEST_F (HoverableButtonTest, HoverMovesWithTheFramesNotByHowLongTheMachineTakesBetweenThem)
{
    // A loaded machine: the steps of the test lie far apart in real time.
    HoverProbe button;
    FrameClockHost host (button);
    HoverPointer pointer (host);
    pointer.enter();
    juce::Thread::sleep (60);
    renderComponent (button);
    EXPECT_EQ (button.hoverTween.progress, 0.0f);

    host.frameAfter (14);
    juce::Thread::sleep (60);
    renderComponent (button);
    renderComponent (button); // a second paint in the same frame does not move it
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 0.1f);
}

TEST_F (HoverableButtonTest, EachFrameRepaintsTheButtonUntilTheFirstFrameAfterTheHoverComesToRest)
{
    HoverProbe button;
    FrameClockHost host (button);
    HoverPointer pointer (host);
    pointer.enter();

    auto& repaints = qfn::test::RepaintProbe::attachTo (button);
    host.frameAfter (16); // still moving: stays on the clock
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (repaints.lastWasAll);
    EXPECT_TRUE (button.isAnimating());

    host.frameAfter (200);
    button.setCachedComponentImage (nullptr);
    renderComponent (button);
    EXPECT_FLOAT_EQ (button.hoverTween.progress, 1.0f);

    auto& lastRepaints = qfn::test::RepaintProbe::attachTo (button);
    host.frameAfter (16); // at rest: one last repaint, then off the clock
    EXPECT_EQ (lastRepaints.count, 1);
    EXPECT_FALSE (button.isAnimating());
    host.frameAfter (16);
    EXPECT_EQ (lastRepaints.count, 1); // no frame reaches it any more

    pointer.leave(); // leaving puts it on the clock again
    EXPECT_TRUE (button.isAnimating());
    button.setCachedComponentImage (nullptr);
}

TEST_F (HoverableButtonTest, ASubclassAnimationKeepsTheButtonOnTheClockAfterTheHoverRests)
{
    PillProbe pill;
    FrameClockHost host (pill);
    pill.setOpen (true);
    EXPECT_TRUE (pill.isAnimating());
    EXPECT_TRUE (pill.isExtraAnimationRunning());

    host.frameAfter (16); // hover at rest, chevron still turning
    EXPECT_TRUE (pill.isAnimating());

    host.frameAfter (300);
    renderComponent (pill);
    EXPECT_FALSE (pill.isExtraAnimationRunning());
    host.frameAfter (16);
    EXPECT_FALSE (pill.isAnimating());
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
    FrameClockHost onSyncClock (sync);
    FrameClockHost onToggleClock (toggle);

    HoverPointer onSync (onSyncClock);
    onSync.enter();
    HoverPointer onToggle (onToggleClock);
    onToggle.enter();
    toggle.setOpen (true);
    onSyncClock.frameAfter (500);
    onToggleClock.frameAfter (500);
    renderComponent (sync);
    renderComponent (toggle);

    onSyncClock.frameAfter (16);
    onToggleClock.frameAfter (16);
    EXPECT_FALSE (sync.isAnimating());
    EXPECT_FALSE (toggle.isAnimating());
}

TEST_F (HoverableButtonTest, WithoutAClockAboveThemEveryAnimationSnapsToItsEnd)
{
    HoverProbe button;
    PillProbe pill;
    juce::Component plainParent; // no clock up the chain
    plainParent.setSize (200, 50);
    plainParent.addAndMakeVisible (button);
    plainParent.addAndMakeVisible (pill);
    pill.setTopLeftPosition (40, 0);

    qfn::test::PeerInput input (plainParent);
    input.move ({ -20.0f, -20.0f }); // from outside: the first move in always arrives
    input.move (input.centreOf (button));
    EXPECT_TRUE (button.hoverTween.forward); // the pointer is over it
    EXPECT_EQ (button.hoverTween.progress, 1.0f); // at once, no frames asked for
    EXPECT_FALSE (button.isAnimating());

    pill.setOpen (true);
    EXPECT_EQ (pill.openTween.progress, 1.0f);
    EXPECT_FALSE (pill.isAnimating());
    renderComponent (pill);
    EXPECT_EQ (pill.openTween.progress, 1.0f);

    input.move ({ -20.0f, -20.0f });
    EXPECT_EQ (button.hoverTween.progress, 0.0f);
    EXPECT_EQ (button.hoverTween.getValue(), 0.0f);
    plainParent.removeAllChildren();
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
