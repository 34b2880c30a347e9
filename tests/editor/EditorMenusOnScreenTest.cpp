#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/PresetBarChildren.h"
#include "support/SaveDialogChildren.h"
#include "ui/controls/KnubLnF.h"
#include "ui/controls/SavePresetDialog.h"

#include <functional>

namespace
{
using qfn::KnubLnF;
using qfn::PresetBrowser;
using qfn::SavePresetDialog;
using qfn::test::childOf;
using qfn::test::clickAsWindowSystem;
using qfn::test::knobOf;
using qfn::test::pumpMessagesFor;
using qfn::test::pumpMessagesUntil;

/** The framework's menu takes no pick from a release this soon after it opened. */
constexpr int menuPickGuardMs = 250;

/** Long enough for a typed entry's window to deliver what it still has to: the pause of a user
    between a click and the first key. */
constexpr int userPauseMs = 500;

/** The editor's two pop-up menus: the preset drop-down under the pill and the settings menu under
    the cog, each with the row a test picks. */
struct MenuCase
{
    const char* name;
    std::function<juce::Component& (GainAudioProcessorEditor&)> opener;
    std::function<int (GainAudioProcessorEditor&)> rowToPick;
};

const MenuCase menuCases[] = {
    { "preset drop-down",
      [] (GainAudioProcessorEditor& e) -> juce::Component& { return qfn::test::pillOf (childOf<PresetBrowser> (childOf<qfn::HeaderSection> (e, "header"), "presetBar")); },
      [] (GainAudioProcessorEditor&) { return 2; } }, // the third preset: not the one loaded
    { "settings menu",
      [] (GainAudioProcessorEditor& e) -> juce::Component& { return childOf<qfn::SettingsCog> (childOf<qfn::HeaderSection> (e, "header"), "settingsCog"); },
      [] (GainAudioProcessorEditor&) { return 2; } }, // "Enable VFX", after the version header and "Themes"
};

/** The editor's window with its two menus, every click delivered as the window system delivers it:
    a click on a menu's window gives that window the keyboard focus. */
class EditorMenusOnScreenTest : public qfn::test::EditorFixture
{
protected:
    /** Opens the menu of `menu` with a click on its opener; the menu's window, or null. */
    juce::Component* openMenu (const MenuCase& menu)
    {
        clickAsWindowSystem (menu.opener (*editor));
        return juce::Component::getCurrentlyModalComponent();
    }

    /** Opens the menu, picks its row and pauses as a user would after a pick: the menu's window
        is gone and the preset glides are done. Whether the editor's window has the keyboard focus
        again by then is up to the window system. */
    void pick (const MenuCase& menu)
    {
        const auto row = menu.rowToPick (*editor);
        juce::Component::SafePointer<juce::Component> window (openMenu (menu));
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (juce::isPositiveAndBelow (row, window->getNumChildComponents()));
        pumpMessagesFor (menuPickGuardMs + 50);
        ASSERT_NE (window, nullptr) << "the menu closed before the pick";

        clickAsWindowSystem (*window->getChildComponent (row));
        ASSERT_TRUE (pumpMessagesUntil ([&window] { return window == nullptr; }));
        pumpMessagesFor (userPauseMs);
        run (1.0);
    }

    /** The save dialog shown over the editor, or null. */
    SavePresetDialog* shownDialog() const
    {
        for (auto* child : editor->getChildren())
            if (auto* dialog = dynamic_cast<SavePresetDialog*> (child))
                return dialog;
        return nullptr;
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus(); // a failing case may leave one open
        pumpMessagesFor (30);
        EditorFixture::TearDown();
    }
};

TEST_F (EditorMenusOnScreenTest, AfterAPickTheNextTypedEntryTakesTheKeys)
{
    auto& e = showEditor();
    auto& wide = knobOf (e, GainAudioProcessorEditor::wideKnob);

    for (const auto& menu : menuCases)
    {
        SCOPED_TRACE (menu.name);
        pick (menu);
        setPlain ("wd_wide", 100.0f);
        pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50);

        clickAsWindowSystem (wide, { wide.getWidth() * 0.5f, wide.getHeight() * 0.35f }, qfn::test::rightButton);
        pumpMessagesFor (userPauseMs);
        auto* field = wide.getTextEntry();
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (field->hasKeyboardFocus (false));

        input->type ("25");
        input->key (juce::KeyPress::returnKey);
        // 25 % of the 0..127 range, on the parameter's whole steps.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return plain ("wd_wide") == 32.0f; })) << plain ("wd_wide");
        EXPECT_EQ (wide.getTextEntry(), nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "Return reached a button and opened a menu";
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (30);
    }
}

TEST_F (EditorMenusOnScreenTest, AfterAPickTheSaveDialogsNameFieldTakesTheKeys)
{
    auto& e = showEditor();

    for (const auto& menu : menuCases)
    {
        SCOPED_TRACE (menu.name);
        pick (menu);

        clickAsWindowSystem (qfn::test::barButton (childOf<PresetBrowser> (childOf<qfn::HeaderSection> (e, "header"), "presetBar"), "saveButton"));
        pumpMessagesFor (userPauseMs);
        auto* dialog = shownDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (qfn::test::nameFieldOf (*dialog).hasKeyboardFocus (false));

        const juce::String name = juce::String ("After ") + menu.name;
        input->type (name);
        input->key (juce::KeyPress::returnKey);
        EXPECT_TRUE (pumpMessagesUntil ([this] { return shownDialog() == nullptr; }));
        EXPECT_EQ (processor->presetManager->currentPresetName(), name);
        if (auto* left = shownDialog())
            left->exitModalState (0);
        pumpMessagesFor (30);
    }
}

//==============================================================================
// The cut corners of the menus' windows.

TEST_F (EditorMenusOnScreenTest, MenuCornersShowTheMenuColourUnlessTheDesktopShowsThroughThem)
{
    auto& e = showEditor();
    auto& lnf = dynamic_cast<KnubLnF&> (e.getLookAndFeel());
    const auto panel = lnf.getColourScheme().panel;

    for (const auto scale : { 1.0f, 1.5f })
    {
        e.setEditorScale (scale);
        for (const auto showThrough : { false, true })
        {
            lnf.setTransparencyCheck ([showThrough] { return showThrough; });
            for (const auto& menu : menuCases)
            {
                SCOPED_TRACE (juce::String (menu.name) + " at " + juce::String (scale) + (showThrough ? ", see-through" : ", opaque"));

                // Read at once, with no message in between: a virtual display may take a menu's
                // focus away, and so close it, at any message.
                juce::Component::SafePointer<juce::Component> window (openMenu (menu));
                ASSERT_NE (window, nullptr);
                EXPECT_EQ (window->isOpaque(), ! showThrough);

                // Drawn as its window draws it, at the window's scale (it follows the editor's).
                const auto pixels = window->getDesktopScaleFactor() / juce::Desktop::getInstance().getGlobalScaleFactor();
                EXPECT_NEAR (pixels, scale, 0.01f);
                const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, pixels);
                const juce::Point<int> corners[] = { { image.getWidth() - 1, 0 }, { 0, image.getHeight() - 1 } }; // the two cut ones
                for (const auto corner : corners)
                {
                    const auto colour = image.getPixelAt (corner.x, corner.y);
                    if (showThrough)
                        EXPECT_EQ (colour.getAlpha(), 0) << corner.toString();
                    else
                        EXPECT_EQ (colour, panel) << corner.toString() << ": " << colour.toDisplayString (true);
                }

                juce::PopupMenu::dismissAllActiveMenus();
                pumpMessagesUntil ([&window] { return window == nullptr; });
            }
        }
    }
    lnf.setTransparencyCheck (nullptr);
}
} // namespace
