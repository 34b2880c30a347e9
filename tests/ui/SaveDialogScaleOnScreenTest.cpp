#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/PresetBarChildren.h"
#include "support/SaveDialogChildren.h"
#include "ui/controls/PresetBrowser.h"
#include "ui/controls/SavePresetDialog.h"

#include <memory>

namespace
{
using qfn::PresetBrowser;
using qfn::SavePresetDialog;
using qfn::test::nameFieldOf;
using qfn::test::saveButtonOf;
using qfn::test::barButton;
using qfn::test::childOf;

struct ScaleCase
{
    float scale;
    bool panelOpen;
};

void PrintTo (const ScaleCase& c, std::ostream* out)
{
    *out << "scale " << c.scale << (c.panelOpen ? ", panel open" : ", panel closed");
}

/** The whole editor as a window of its own, its save dialog opened with a click through the peer. */
class SaveDialogOnScreen : public qfn::test::EditorFixture, public ::testing::WithParamInterface<ScaleCase>
{
protected:
    void TearDown() override
    {
        EditorFixture::TearDown();
        qfn::test::pumpMessagesFor (30); // lets a dialog's modal callback delete it
    }

    GainAudioProcessorEditor& showEditor (const ScaleCase& c)
    {
        setting (qfn::settingsKeys::advancedOpen, c.panelOpen);
        auto& e = makeEditor();
        e.setEditorScale (c.scale);
        input = std::make_unique<qfn::test::PeerInput> (e);
        return e;
    }

    SavePresetDialog* clickSave()
    {
        clickOnScreen (barButton (childOf<PresetBrowser> (header(), "presetBar"), "saveButton"));
        return dialog();
    }

    SavePresetDialog* dialog() const
    {
        for (auto* child : editor->getChildren())
            if (auto* d = dynamic_cast<SavePresetDialog*> (child))
                return d;
        return nullptr;
    }

    /** The dialog's panel in the editor's (the window's) pixels. */
    juce::Rectangle<float> panelOnScreen (SavePresetDialog& d) const
    {
        const auto panel = juce::Rectangle<int> (SavePresetDialog::panelWidth, SavePresetDialog::panelHeight)
                               .withPosition (d.panelOrigin());
        return editor->getLocalArea (&d, panel.toFloat());
    }

    /** The panel is the editor's scale times its size in units, centred in the window (within a unit,
        the rounding of its origin) and whole; the dimming covers the window. */
    void expectPanelScaledCentredAndWhole (SavePresetDialog& d, float scale) const
    {
        const auto panel = panelOnScreen (d);
        const auto window = editor->getLocalBounds().toFloat();
        EXPECT_NEAR (panel.getWidth(), SavePresetDialog::panelWidth * scale, 0.01f);
        EXPECT_NEAR (panel.getHeight(), SavePresetDialog::panelHeight * scale, 0.01f);
        EXPECT_NEAR (panel.getCentreX(), window.getCentreX(), scale) << panel.toString() << " in " << window.toString();
        EXPECT_NEAR (panel.getCentreY(), window.getCentreY(), scale) << panel.toString() << " in " << window.toString();
        EXPECT_TRUE (window.contains (panel)) << panel.toString() << " in " << window.toString();
        EXPECT_TRUE (editor->getLocalArea (&d, d.getLocalBounds().toFloat()).contains (window));
    }
};

// The dialog is drawn at the editor's scale like every other control, so at 2.5 it is not a small
// box with tiny text and at 0.7 it is not crammed into the window; the clicks and keys that reach it
// through the scale transform still land on its field and buttons.
TEST_P (SaveDialogOnScreen, IsDrawnAtTheEditorScaleCentredAndWholeAndTakesTypingAndClicks)
{
    const auto c = GetParam();
    auto& e = showEditor (c);
    ASSERT_NE (header().findChildWithID ("presetBar"), nullptr);
    ASSERT_FLOAT_EQ (e.getEditorScale(), c.scale);

    auto* d = clickSave();
    ASSERT_NE (d, nullptr) << "the save button did not open the dialog";
    EXPECT_TRUE (d->isCurrentlyModal());
    EXPECT_FLOAT_EQ (d->getScale(), c.scale);
    expectPanelScaledCentredAndWhole (*d, c.scale);
    EXPECT_NEAR (editor->getLocalArea (&nameFieldOf (*d), nameFieldOf (*d).getLocalBounds().toFloat()).getHeight(),
                 nameFieldOf (*d).getHeight() * c.scale, 0.01f)
        << "the field's text is not drawn at the editor's scale";

    ASSERT_TRUE (nameFieldOf (*d).hasKeyboardFocus (false));
    input->type ("Scaled Save");
    qfn::test::pumpMessagesFor (50);
    EXPECT_EQ (nameFieldOf (*d).getText(), "Scaled Save");

    input->click (input->centreOf (saveButtonOf (*d)));
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return dialog() == nullptr; })) << "SAVE did not close it";
    EXPECT_EQ (processor->presetManager->currentPresetName(), "Scaled Save");
}

INSTANTIATE_TEST_SUITE_P (EndsOfTheScaleRange, SaveDialogOnScreen,
                          ::testing::Values (ScaleCase { 0.7f, false }, ScaleCase { 0.7f, true }, ScaleCase { 2.5f, false },
                                             ScaleCase { 2.5f, true }));

class SaveDialogOnScreenResize : public SaveDialogOnScreen
{
};

// A host may resize the window while the dialog is open: the dialog follows the new scale and size.
TEST_F (SaveDialogOnScreenResize, FollowsTheEditorWhenItIsRescaledWhileOpen)
{
    auto& e = showEditor ({ 0.7f, false });
    auto* d = clickSave();
    ASSERT_NE (d, nullptr);

    e.setEditorScale (2.5f);
    ASSERT_FLOAT_EQ (e.getEditorScale(), 2.5f);
    EXPECT_FLOAT_EQ (d->getScale(), 2.5f);
    expectPanelScaledCentredAndWhole (*d, 2.5f);
    EXPECT_EQ (e.getChildren().getLast(), d) << "a control was brought in front of the dialog";
}
} // namespace
