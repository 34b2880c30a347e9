#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/PresetBarChildren.h"
#include "support/SaveDialogChildren.h"
#include "support/ScriptedWindow.h"
#include "ui/controls/SavePresetDialog.h"

#include <functional>
#include <map>

// Where the typed keys go when the window system's focus events come late, early or not at all.
// The editor lies in a window whose window system is the test (ScriptedWindow), so each case fixes
// the order in which the window gets and loses the keyboard focus, when the framework hears of it,
// and whether the window's own requests for it are granted. The pop-up menus are real windows.

namespace
{
using qfn::PresetBrowser;
using qfn::SavePresetDialog;
using qfn::test::childOf;
using qfn::test::clickAsWindowSystem;
using qfn::test::knobOf;
using qfn::test::pumpMessagesFor;
using qfn::test::pumpMessagesUntil;
using qfn::test::ScriptedWindow;
using Requests = qfn::test::ScriptedWindow::Requests;

/** The framework's menu takes no pick from a release this soon after it opened. */
constexpr int menuGuardMs = 250;

/** Every parameter's value, by ID. */
using ParameterValues = std::map<juce::String, float>;

/** What a user opens with a click and then types into: the WIDE knob's entry (right-click) or the
    save dialog (the preset bar's save button). */
struct TypingTarget
{
    const char* name;
    bool dialog;
};

void PrintTo (const TypingTarget& target, std::ostream* os) { *os << target.name; }

class EditorKeyboardFocusTest : public qfn::test::EditorFixture, public ::testing::WithParamInterface<TypingTarget>
{
protected:
    ScriptedWindow& showInWindow()
    {
        makeEditor();
        window = std::make_unique<ScriptedWindow> (*editor);
        return *window;
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus(); // a failing case may leave one open
        if (auto* dialog = shownDialog())
            dialog->exitModalState (0);
        pumpMessagesFor (30);
        window.reset();
        EditorFixture::TearDown();
    }

    PresetBrowser& presetBar() const { return childOf<PresetBrowser> (header(), "presetBar"); }
    juce::Component& pill() const { return qfn::test::pillOf (presetBar()); }
    juce::Component& cog() const { return childOf<juce::Component> (header(), "settingsCog"); }
    qfn::KnubKnob& wide() const { return knobOf (*editor, GainAudioProcessorEditor::wideKnob); }
    qfn::AdvancedPanel& panel() const { return childOf<qfn::AdvancedPanel> (*editor, "advancedPanel"); }

    /** The save dialog shown over the editor, or null. */
    SavePresetDialog* shownDialog() const
    {
        for (auto* child : editor->getChildren())
            if (auto* dialog = dynamic_cast<SavePresetDialog*> (child))
                return dialog;
        return nullptr;
    }

    /** The text field that what `open` opened types into, or null. */
    juce::TextEditor* openedField (const TypingTarget& target) const
    {
        if (! target.dialog)
            return wide().getTextEntry();
        auto* dialog = shownDialog();
        return dialog != nullptr ? &qfn::test::nameFieldOf (*dialog) : nullptr;
    }

    ParameterValues parameterValues() const
    {
        ParameterValues values;
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    /** Clicks `opener` and returns the pop-up menu it opened (null when none did, or when it
        closed again), after the time a menu takes no pick in. */
    juce::Component::SafePointer<juce::Component> openMenu (juce::Component& opener)
    {
        clickAsWindowSystem (opener);
        juce::Component::SafePointer<juce::Component> menu (juce::Component::getCurrentlyModalComponent());
        pumpMessagesFor (menuGuardMs + 50);
        return menu;
    }

    /** Picks the third row of the menu `opener` opens (a preset other than the one loaded; "Enable
        VFX" in the settings menu). The click on the menu's window takes the window system's focus
        from the editor's window; the framework hears of that at once when `focusOutNow`, else it
        is still on its way when the pick's result arrives. */
    void pickFromMenu (juce::Component& opener, bool focusOutNow)
    {
        constexpr int row = 2;
        juce::Component::SafePointer<juce::Component> menu (openMenu (opener));
        ASSERT_NE (menu, nullptr);
        ASSERT_TRUE (juce::isPositiveAndBelow (row, menu->getNumChildComponents()));

        window->takeFocusAway();
        if (focusOutNow)
            window->deliverFocusEvents();
        clickAsWindowSystem (*menu->getChildComponent (row));
        ASSERT_TRUE (pumpMessagesUntil ([&menu] { return menu == nullptr; }));
        pumpMessagesFor (30); // the pick's result, and what it posts
    }

    /** Opens `target` with a click through the window (WIDE at 100 % first, so that no preset's
        value passes for the typed one). */
    void open (const TypingTarget& target)
    {
        pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); // no double-click with an earlier one
        setPlain (qfn::ids::wdWide, 127.0f);
        if (target.dialog)
            clickAsWindowSystem (qfn::test::barButton (presetBar(), "saveButton"));
        else
            clickAsWindowSystem (wide(), { wide().getWidth() * 0.5f, wide().getHeight() * 0.35f }, qfn::test::rightButton);
    }

    /** Types into what `open` opened and checks that the keys reached it and nothing else: the
        entry sets WIDE to 25 %, the dialog saves a preset; no other parameter moves and no menu
        opens. */
    void typeAndExpectItTakesTheKeys (const TypingTarget& target, const juce::String& presetName = "Typed name")
    {
        ASSERT_TRUE (target.dialog ? shownDialog() != nullptr : wide().getTextEntry() != nullptr) << "nothing opened";
        const auto before = parameterValues();

        if (target.dialog)
        {
            window->type (presetName);
            window->key (juce::KeyPress::returnKey);
            pumpMessagesFor (30);
            EXPECT_EQ (shownDialog(), nullptr) << "the dialog stayed open";
            EXPECT_EQ (processor->presetManager->currentPresetName(), presetName);
        }
        else
        {
            window->type ("25");
            window->key (juce::KeyPress::returnKey);
            pumpMessagesFor (30);
            EXPECT_EQ (wide().getTextEntry(), nullptr) << "the entry stayed open";
            EXPECT_EQ (plain (qfn::ids::wdWide), 32.0f) << "25 % of 0..127 on whole steps";
            auto after = parameterValues();
            after[qfn::ids::wdWide] = before.at (qfn::ids::wdWide);
            EXPECT_EQ (after, before) << "a key reached a control";
        }
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a key opened a menu";
    }

    std::unique_ptr<ScriptedWindow> window; // after the editor: leaves the desktop first
};

//==============================================================================
// The orders in which the window system's focus events can arrive around the click that opens
// an entry or the dialog. Each ends with the keys typed at once, with no message in between.

TEST_P (EditorKeyboardFocusTest, FocusBackBeforeTheClickThatOpensLeavesTheKeysThere)
{
    showInWindow();
    clickAsWindowSystem (childOf<juce::Component> (panel(), "syncBadge"));
    window->takeFocusAway();
    window->deliverFocusEvents();
    window->giveFocus(); // the user comes back: the window system focuses the window, and says so
    window->deliverFocusEvents();

    open (GetParam());
    typeAndExpectItTakesTheKeys (GetParam());
}

TEST_P (EditorKeyboardFocusTest, FocusInArrivingAfterTheClickThatOpensLeavesTheKeysThere)
{
    showInWindow();
    clickAsWindowSystem (childOf<juce::Component> (panel(), "syncBadge")); // the last control clicked
    window->takeFocusAway(); // the user goes to another window, and comes back with the click below
    window->deliverFocusEvents();

    open (GetParam()); // the click's raise gets the focus; the framework hears of it afterwards
    window->deliverFocusEvents();
    typeAndExpectItTakesTheKeys (GetParam());
}

TEST_P (EditorKeyboardFocusTest, FieldShowsTheFocusAgainSoonAfterALateFocusIn)
{
    showInWindow();
    window->takeFocusAway();
    window->deliverFocusEvents();

    open (GetParam());
    auto* field = openedField (GetParam());
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false)) << "the field takes the focus when it opens";

    window->deliverFocusEvents(); // the window's restore takes the focus from the field
    EXPECT_TRUE (pumpMessagesUntil ([field] { return field->hasKeyboardFocus (false); }));
    EXPECT_EQ (openedField (GetParam()), field) << "the restore closed the field";
}

TEST_P (EditorKeyboardFocusTest, FocusThatComesBackOnlyWithTheClickAfterAPickLeavesTheKeysThere)
{
    showInWindow();
    window->answerRequests (Requests::ignored); // what the editor asks after the pick is not granted
    pickFromMenu (pill(), true);
    ASSERT_FALSE (window->hasFocus());

    window->answerRequests (Requests::granted);
    open (GetParam());
    window->deliverFocusEvents();
    typeAndExpectItTakesTheKeys (GetParam());
}

TEST_P (EditorKeyboardFocusTest, FocusOutArrivingAfterThePickLeavesTheKeysWithWhatTheNextClickOpens)
{
    showInWindow();
    window->answerRequests (Requests::ignored);
    pickFromMenu (pill(), false);
    window->deliverFocusEvents(); // the focus-out of the menu's click, after the pick

    window->answerRequests (Requests::granted);
    open (GetParam());
    window->deliverFocusEvents();
    typeAndExpectItTakesTheKeys (GetParam());
}

//==============================================================================
// Whatever was clicked last, the keys go to what the next click opens, also when the focus-in
// comes late.

struct LastClick
{
    const char* name;
    std::function<void()> click;
};

TEST_P (EditorKeyboardFocusTest, TheLastControlClickedNeverTakesTheKeys)
{
    const auto clickPanelAt = [this] (juce::Rectangle<float> box) { clickAsWindowSystem (panel(), box.getCentre()); };
    const auto panelWidth = [this] { return (float) panel().getWidth(); };
    const auto closeMenu = [] { return pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }); };
    const LastClick cases[] = {
        { "shuffle", [this] { clickAsWindowSystem (qfn::test::barButton (presetBar(), "shuffleButton")); } },
        { "previous", [this] { clickAsWindowSystem (qfn::test::barButton (presetBar(), "previousButton")); } },
        { "next", [this] { clickAsWindowSystem (qfn::test::barButton (presetBar(), "nextButton")); } },
        { "pill, menu closed with Escape", [this, closeMenu] {
              ASSERT_NE (openMenu (pill()), nullptr);
              window->key (juce::KeyPress::escapeKey);
              ASSERT_TRUE (closeMenu());
          } },
        { "cog, menu closed by a click outside it", [this, closeMenu] {
              ASSERT_NE (openMenu (cog()), nullptr);
              clickAsWindowSystem (macroDisplay(), { 5.0f, 5.0f });
              ASSERT_TRUE (closeMenu());
          } },
        { "SYNC", [this] { clickAsWindowSystem (childOf<juce::Component> (panel(), "syncBadge")); } },
        { "soft clip", [this] { clickAsWindowSystem (childOf<juce::Component> (*editor, "softClipBadge")); } },
        { "disperser switch", [=] { clickPanelAt (qfn::AdvancedPanel::tileSwitchBounds (0, panelWidth())); } },
        { "shifter switch", [=] { clickPanelAt (qfn::AdvancedPanel::tileSwitchBounds (1, panelWidth())); } },
        { "transient switch", [=] { clickPanelAt (qfn::AdvancedPanel::tileSwitchBounds (2, panelWidth())); } },
        { "TIGHT switch", [=] { clickPanelAt (qfn::AdvancedPanel::tightSwitchBounds (panelWidth())); } },
    };

    showInWindow();
    int caseNumber = 0;
    for (const auto& last : cases)
    {
        SCOPED_TRACE (last.name);
        ++caseNumber;
        pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50);
        last.click();
        window->takeFocusAway();
        window->deliverFocusEvents();

        open (GetParam());
        window->deliverFocusEvents();
        typeAndExpectItTakesTheKeys (GetParam(), "Typed " + juce::String (caseNumber));
        if (auto* dialog = shownDialog())
            dialog->exitModalState (0);
        pumpMessagesFor (30);
    }
}

INSTANTIATE_TEST_SUITE_P (OpenedByAClick, EditorKeyboardFocusTest,
                          ::testing::Values (TypingTarget { "WideEntry", false }, TypingTarget { "SaveDialog", true }),
                          [] (const ::testing::TestParamInfo<TypingTarget>& target) { return std::string (target.param.name); });
} // namespace
