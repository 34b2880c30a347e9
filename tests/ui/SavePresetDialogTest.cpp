/*
 * Tests SavePresetDialog, built with colour scheme 1 at the editor's logical size. The fixture
 * records every onSave and onSetDefault call and answers each with `answer`, so a test picks the
 * outcome and then reads back what the dialog asked for. The input subclass puts the dialog in a
 * window of its own and drives it with clicks and keys through the peer. It is skipped without a
 * display. The tests cover panel layout, name trimming, the two-step confirmation before
 * replacing, how failures are shown and whether they fit, the children's colours, and the painted
 * dimming and panel.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/SaveDialogChildren.h"
#include "ui/controls/SavePresetDialog.h"

using qfn::PresetManager;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::SavePresetDialog;
using qfn::test::nameFieldOf;
using qfn::test::saveButtonOf;
using qfn::test::cancelButtonOf;
using qfn::test::setDefaultButtonOf;
using qfn::test::messageLabelOf;
using qfn::test::colourDistance;

class SavePresetDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        // Scheme 1 is the one the colour and paint tests compare against.
        dialog = std::make_unique<SavePresetDialog> (&colourSchemeAt (1));
        dialog->setSize (700, 358);
        // Both callbacks append to replaceAsked, so its order records every request from either
        // button.
        dialog->onSave = [this] (const juce::String& name, bool replace)
        {
            saved.add (name);
            replaceAsked.add (replace);
            return answer;
        };
        dialog->onSetDefault = [this] (const juce::String& name, bool replace)
        {
            defaults.add (name);
            replaceAsked.add (replace);
            return answer;
        };
    }

    std::unique_ptr<SavePresetDialog> dialog;
    juce::StringArray saved, defaults;
    juce::Array<bool> replaceAsked;
    PresetManager::SaveResult answer; // what the callbacks report: saved, unless a test says otherwise
};

/** The dialog as a window of its own, used with clicks and keys through the window's peer. */
class SavePresetDialogInputTest : public SavePresetDialogTest
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";
        SavePresetDialogTest::SetUp();
        // Created only after the base SetUp, because the peer needs the dialog to exist.
        input = std::make_unique<qfn::test::PeerInput> (*dialog);
    }

    void TearDown() override { input.reset(); }

    void click (juce::Component& child) { input->click (input->centreOf (child)); }

    /** Clicks into the name field, which takes the keyboard focus, and types over its text. */
    void typeName (const juce::String& name)
    {
        click (nameFieldOf (*dialog));
        // Command-A selects the field's whole text, so the typed name replaces it rather than
        // being appended.
        qfn::test::pressKeyThroughPeer (*dialog, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (name);
    }

    std::unique_ptr<qfn::test::PeerInput> input;
};

TEST_F (SavePresetDialogTest, PanelIsCentredAtWholeUnitOffsetsAndOverhangsSmallEditors)
{
    struct Case
    {
        int width, height, x0, y0;
    };
    // The numbers imply a panel of 320 x 236 centred by integer halving. For example, (700 - 320)
    // / 2 = 190, (358 - 236) / 2 = 61, and (201 - 236) / 2 = -17.5, which becomes -17.
    for (const auto c : { Case { 700, 358, 190, 61 },   // the editor's logical size
                          Case { 701, 359, 190, 61 },   // odd surplus: the spare unit is on the right and bottom
                          Case { 700, 683, 190, 223 },  // advanced panel open
                          Case { 300, 200, -10, -18 },  // smaller than the panel: it overhangs, full size
                          Case { 301, 201, -9, -17 } }) // integer division truncates toward zero
    {
        dialog->setSize (c.width, c.height);
        EXPECT_EQ (dialog->panelOrigin(), juce::Point<int> (c.x0, c.y0)) << c.width << " x " << c.height;
        // Every child is placed at a fixed offset from the panel origin, so it moves with the
        // panel, even to negative positions.
        EXPECT_EQ (nameFieldOf (*dialog).getBounds(), juce::Rectangle<int> (c.x0 + 28, c.y0 + 72, 264, 32));
        EXPECT_EQ (saveButtonOf (*dialog).getBounds(), juce::Rectangle<int> (c.x0 + 60, c.y0 + 122, 92, 34));
        EXPECT_EQ (cancelButtonOf (*dialog).getBounds(), juce::Rectangle<int> (c.x0 + 168, c.y0 + 122, 92, 34));
        EXPECT_EQ (setDefaultButtonOf (*dialog).getBounds(), juce::Rectangle<int> (c.x0 + 90, c.y0 + 166, 140, 22));
    }
}

TEST_F (SavePresetDialogInputTest, SaveTrimsTheNameAndIgnoresABlankOne)
{
    // commit() is the path the save button takes; empty names and names of only whitespace never
    // reach onSave.
    for (const auto* blank : { "", "   ", "\t  " })
    {
        nameFieldOf (*dialog).setText (blank, false);
        dialog->commit();
    }
    EXPECT_TRUE (saved.isEmpty());

    nameFieldOf (*dialog).setText ("  Big Kick \t", false);
    // Leading spaces and the trailing tab are trimmed before onSave is called.
    click (saveButtonOf (*dialog));
    EXPECT_EQ (saved, juce::StringArray ("Big Kick"));
    EXPECT_TRUE (defaults.isEmpty());
}

TEST_F (SavePresetDialogInputTest, SetAsDefaultPassesTheTrimmedNameEvenWhenEmpty)
{
    // Unlike saving, setting the default with an empty field still calls onSetDefault, with "".
    click (setDefaultButtonOf (*dialog));
    nameFieldOf (*dialog).setText (" Thump ", false);
    click (setDefaultButtonOf (*dialog));
    EXPECT_EQ (defaults, juce::StringArray ({ "", "Thump" }));
    EXPECT_TRUE (saved.isEmpty());

    // With no callback the call only closes the dialog, so defaults keeps its two entries.
    dialog->onSetDefault = nullptr; // without a callback it only closes
    dialog->setDefault();
    EXPECT_EQ (defaults.size(), 2);
}

TEST_F (SavePresetDialogInputTest, ReturnInTheFieldSaves)
{
    typeName ("  Snare  ");
    // The field reports Return asynchronously, so the messages are pumped until onSave has run.
    input->key (juce::KeyPress::returnKey); // the field reports it later
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return ! saved.isEmpty(); }));
    EXPECT_EQ (saved, juce::StringArray ("Snare"));
}

TEST_F (SavePresetDialogInputTest, AnExistingNameIsReplacedOnlyWhenAskedAgainWithTheSameName)
{
    using Status = PresetManager::SaveResult::Status;
    // The first commit asks with replace false and shows the taken name in quotes. Acting again on
    // the same name, from either button, asks with replace true.
    answer = { Status::nameTaken, "Drums" };
    nameFieldOf (*dialog).setText ("drums", false);
    dialog->commit();
    EXPECT_TRUE (dialog->getMessage().contains ("\"Drums\""));
    click (setDefaultButtonOf (*dialog)); // either button confirms the name the user was warned about
    EXPECT_EQ (replaceAsked, juce::Array<bool> ({ false, true }));

    // A write failure shows "Could not save: " followed by the detail, and the next commit asks
    // with replace false again.
    answer = { Status::writeFailed, "the disk is full" };
    dialog->commit();
    EXPECT_EQ (dialog->getMessage(), "Could not save: the disk is full");
    dialog->commit(); // a failure withdraws the agreement to replace
    EXPECT_EQ (replaceAsked.getLast(), false);

    answer = { Status::nameTaken, "Drums" };
    dialog->commit();
    // Editing the name clears the warning asynchronously, and the new name starts again without
    // agreement to replace.
    typeName ("Drums 2"); // the warning goes with the old name
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return dialog->getMessage().isEmpty(); }));
    dialog->commit();
    EXPECT_EQ (replaceAsked.getLast(), false);
}

TEST_F (SavePresetDialogTest, EveryRefusalOfTheLibraryFitsOnTheMessageLine)
{
    answer.status = PresetManager::SaveResult::Status::nameRefused;
    const auto& line = messageLabelOf (*dialog);
    // The room is the label's width less its border, the space the text can actually use.
    const auto room = (float) line.getBorderSize().subtractedFrom (line.getLocalBounds()).getWidth();

    const auto tooLong = juce::String::repeatedString ("x", 300);
    // Each name gives a non-empty problem text from presetNameProblem. They include an empty name,
    // a tab, '?', a quote, "..", a leading dot and 300 characters.
    for (const auto& name : { juce::String(), juce::String ("a\tb"), juce::String ("a?b"), juce::String ("a\"b"),
                              juce::String ("a..b"), juce::String (".a"), tooLong })
    {
        answer.detail = PresetManager::presetNameProblem (name);
        ASSERT_TRUE (answer.detail.isNotEmpty()) << name;
        nameFieldOf (*dialog).setText ("x", false);
        dialog->commit();
        // The message is measured in the label's own font, so it must fit on one line without
        // being cut off.
        EXPECT_LE (line.getFont().getStringWidthFloat (dialog->getMessage()), room) << dialog->getMessage();
    }
}

TEST_F (SavePresetDialogTest, ChildrenTakeTheSchemesColoursAndTexts)
{
    const auto& s = colourSchemeAt (1);
    auto& field = nameFieldOf (*dialog);
    EXPECT_FALSE (field.isMultiLine());
    EXPECT_EQ (field.getText(), "");
    EXPECT_EQ (field.getPasswordCharacter(), 0);
    EXPECT_EQ (field.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (field.getLeftIndent(), 10);
    EXPECT_EQ (field.getTopIndent(), 6);
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), s.bg);
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), s.text);
    EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId), s.dim);
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), s.primary);
    // Alpha 89 of 255 is about 35 % of the primary colour.
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), s.primary.withAlpha ((juce::uint8) 89));
    EXPECT_EQ (field.findColour (juce::CaretComponent::caretColourId), s.primary);

    EXPECT_EQ (saveButtonOf (*dialog).getButtonText(), "SAVE");
    EXPECT_EQ (cancelButtonOf (*dialog).getButtonText(), "CANCEL");
    EXPECT_EQ (setDefaultButtonOf (*dialog).getButtonText(), "SET AS DEFAULT");
    for (auto* button : { &saveButtonOf (*dialog), &cancelButtonOf (*dialog) })
    {
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), s.panelAccent);
        EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), s.panelAccent.brighter (0.2f));
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), s.primary);
    }
    EXPECT_EQ (setDefaultButtonOf (*dialog).findColour (juce::TextButton::buttonColourId), s.bg);
    EXPECT_EQ (setDefaultButtonOf (*dialog).findColour (juce::TextButton::textColourOffId), s.dim);
    EXPECT_EQ (setDefaultButtonOf (*dialog).findColour (juce::TextButton::textColourOnId), s.primary);
    EXPECT_TRUE (setDefaultButtonOf (*dialog).getTooltip().startsWith ("Saves under the name above"));
}

TEST_F (SavePresetDialogTest, PaintDimsTheEditorAroundAnOutlinedPanel)
{
    const auto& s = colourSchemeAt (1);
    // The canvas matches the dialog's size, which puts the panel's top-left corner at (190, 61).
    juce::Image canvas (juce::Image::ARGB, 700, 358, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        // Calling paint directly draws only the dimming and the panel, without the field and
        // buttons.
        dialog->paint (g); // the dialog alone, without its children
    }
    // (190, 61) is the panel's top-left corner; its cut is 14 units along each edge.
    EXPECT_EQ (canvas.getPixelAt (10, 10).getAlpha(), 158);                  // outside: dimming only
    EXPECT_EQ (canvas.getPixelAt (192, 63).getAlpha(), 158);                 // inside the cut corner
    EXPECT_LE (colourDistance (canvas.getPixelAt (200, 200), s.panel), 2);   // panel body
    const auto topEdge = canvas.getPixelAt (350, 61);                        // 0.8 of it under the 1.6 outline
    EXPECT_LT (colourDistance (topEdge, s.primary), colourDistance (topEdge, s.panel));
    // x 509 is the panel's last column (190 + 320 - 1), and a full alpha there shows the corner is
    // not cut.
    EXPECT_EQ (canvas.getPixelAt (509, 62).getAlpha(), 255);                 // the top-right corner is square
}
} // namespace
