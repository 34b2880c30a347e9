/*
 * Tests the preset bar (shuffle, previous, name pill, next, save) against a preset manager, first
 * off-screen on a module harness and then inside an editor window of the gain processor, where the
 * save button opens a modal save dialog. Each fixture skips without a display and clears the
 * config folder before and after every test, so the harness tests start from an empty preset
 * library and save the presets they need. Clicks and keys go through a native peer, so input takes
 * the path a user's input takes. Dialog closing and key reports from the name field arrive
 * asynchronously, so tests pump messages until the expected state holds. Files in the presets
 * folder are counted and read back to prove what a save or a cancel did on disk.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "processor/ParameterLayout.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/PeerInput.h"
#include "support/PresetBarChildren.h"
#include "support/SaveDialogChildren.h"
#include "support/TestEnvironment.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/PresetBrowser.h"
#include "ui/controls/SavePresetDialog.h"

#include <functional>
#include <set>

using qfn::KnubPrefs;
using qfn::PresetManager;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::createParameterLayout;

namespace
{
using qfn::IconButton;
using qfn::KnubLnF;
using qfn::PresetBrowser;
using qfn::SavePresetDialog;
using qfn::test::barButton;
using qfn::test::pillOf;
using qfn::test::nameFieldOf;
using qfn::test::saveButtonOf;
using qfn::test::cancelButtonOf;
using qfn::test::setDefaultButtonOf;
using qfn::test::messageLabelOf;

// The folder under the test root where the preset manager is expected to write its .xml files;
// tests read and count files here to check what a save actually did.
juce::File presetsFolder()
{
    return juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config/Vondrel/KNUB/Presets");
}

// Counts only .xml files directly in the folder, not in subfolders; tests compare counts before
// and after to show that an action added exactly one preset, or none.
int presetFileCount()
{
    return presetsFolder().findChildFiles (juce::File::findFiles, false, "*.xml").size();
}

/** A preset library without the factory presets: the test saves the presets it needs. */
class PresetBrowserTest : public ::testing::Test
{
protected:
    // Order matters: the display check comes before any file is touched, and the config folder is
    // cleared before the manager is built, so it scans an empty library.
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        qfn::test::TestEnvironment::clearConfigFolder();
        buildColourSchemes();
        harness = std::make_unique<qfn::test::ModuleHarness> ([] (auto& layout) { layout = createParameterLayout(); });
        manager = std::make_unique<PresetManager> (harness->getState());
        // Without this listener edit() would change the state without the manager seeing it, and
        // the pill would never show the modified mark.
        harness->getState().state.addListener (manager.get()); // as the processor does: edits mark it modified
        // Counts manager notifications, so a test can prove an action changed nothing by finding
        // the count still at zero.
        manager->onChanged = [this] { ++changes; };
    }

    // Each object is reset before the one it refers to: the window wraps the bar, the bar uses the
    // manager, and the manager listens to the harness state.
    void TearDown() override
    {
        window.reset();
        bar.reset();
        manager.reset();
        harness.reset();
        // Cleared again so no preset or default setting leaks into the next test.
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    /** Saves each name as a preset (the last one ends selected), then builds the bar. */
    PresetBrowser& withPresets (std::initializer_list<const char*> names)
    {
        // Each save must succeed; on failure the name is printed beside the assertion.
        for (const auto* name : names)
            EXPECT_TRUE (manager->savePreset (name)) << name;
        // The saves above fired onChanged; resetting here means only what the test does afterwards
        // is counted.
        changes = 0;
        // The bar is built after the saves, so its constructor shows the last saved preset, which
        // is the selected one.
        bar = std::make_unique<PresetBrowser> (*manager);
        // 300 x 22 is the size the expected button bounds in the layout test are worked out for.
        bar->setSize (300, 22);
        return *bar;
    }

    // The text as stored; the pill only upper-cases it when it draws.
    juce::String pillText() const { return pillOf (*bar).getShownText(); }

    /** Clicks the bar's button with component ID `id`, through the window the bar is shown in. */
    void click (const char* id)
    {
        // The window is made lazily on the first click and reused for later clicks on the same
        // bar.
        if (window == nullptr)
            window = std::make_unique<qfn::test::PeerInput> (*bar);
        window->click (window->centreOf (barButton (*bar, id)));
    }

    /** A change of the state after the last load, the way the tree takes it from a control. */
    void edit()
    {
        // Raising the value by 1 guarantees a different value from the one last loaded.
        harness->set ("buzz", harness->get ("buzz") + 1.0f);
        // copyState flushes the parameter values into the value tree, and that tree change is what
        // the manager's listener sees as an edit.
        harness->getState().copyState();
    }

    /** Leaves the library with nothing selected, as the user does by deleting the loaded preset's
        file: a preset is saved (so it is the loaded one), its file deleted and the list rescanned. */
    void selectNothing()
    {
        // Saving makes this preset the loaded one; as a gtest ASSERT inside a void helper, a
        // failure here ends only this helper and records a fatal failure.
        ASSERT_TRUE (manager->savePreset ("Deleted Outside"));
        ASSERT_TRUE (presetsFolder().getChildFile ("Deleted Outside.xml").deleteFile());
        manager->rescanPresets();
        // With its file gone and the list rescanned, the manager reports index -1, the state the
        // INIT pill and the arrow tests rely on.
        ASSERT_EQ (manager->getCurrentIndex(), -1);
    }

    std::unique_ptr<qfn::test::ModuleHarness> harness;
    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<PresetBrowser> bar;
    std::unique_ptr<qfn::test::PeerInput> window; // made by the first click
    // Number of onChanged calls since withPresets reset it.
    int changes = 0;
};

TEST_F (PresetBrowserTest, ButtonsAreLaidOutAroundThePill)
{
    auto& b = withPresets ({});
    // At width 300: shuffle 22 at x 0, then 2-pixel gaps; the pill takes what the four buttons and
    // gaps leave, 300 - (22 + 28 + 28 + 22) - 4 * 2 = 192, from x 54 to 246; next starts at 248
    // and save at 278.
    EXPECT_EQ (barButton (b, "shuffleButton").getBounds(), juce::Rectangle<int> (0, 0, 22, 22));
    EXPECT_EQ (barButton (b, "previousButton").getBounds(), juce::Rectangle<int> (24, 0, 28, 22));
    EXPECT_EQ (pillOf (b).getBounds(), juce::Rectangle<int> (54, 0, 192, 22));
    EXPECT_EQ (barButton (b, "nextButton").getBounds(), juce::Rectangle<int> (248, 0, 28, 22));
    EXPECT_EQ (barButton (b, "saveButton").getBounds(), juce::Rectangle<int> (278, 0, 22, 22));

    b.setSize (50, 22); // too narrow: each piece takes what is left
    // Worked: 50 - 22 - 2 = 26 remain for the previous button, less than its 28, so the pill and
    // save button get width 0.
    EXPECT_EQ (barButton (b, "previousButton").getBounds(), juce::Rectangle<int> (24, 0, 26, 22));
    EXPECT_EQ (barButton (b, "saveButton").getWidth(), 0);
    EXPECT_EQ (pillOf (b).getWidth(), 0);

    // Children in the order shuffle, previous, pill, next, save, with their tooltips.
    ASSERT_EQ (b.getNumChildComponents(), 5);
    // Child indices follow the left-to-right order, so the pill is the third child and save the
    // fifth.
    EXPECT_EQ (b.getChildComponent (2), &pillOf (b));
    EXPECT_EQ (b.getChildComponent (4), &barButton (b, "saveButton"));
    // One row of expectations per icon button: its component ID, its icon kind and its tooltip.
    struct Icon
    {
        const char* id;
        IconButton::Kind kind;
        const char* tooltip;
    };
    for (const auto& c : { Icon { "shuffleButton", IconButton::shuffle, "Shuffle preset" },
                           Icon { "previousButton", IconButton::previous, "Previous preset" },
                           Icon { "nextButton", IconButton::next, "Next preset" },
                           Icon { "saveButton", IconButton::save, "Save preset" } })
    {
        EXPECT_EQ (barButton (b, c.id).getKind(), c.kind) << c.id;
        EXPECT_EQ (barButton (b, c.id).getTooltip(), c.tooltip) << c.id;
    }
    // The pill alone carries no tooltip.
    EXPECT_EQ (pillOf (b).getTooltip(), "");
}

TEST_F (PresetBrowserTest, PillShowsTheCurrentNameOrInitWithTheModifiedMark)
{
    withPresets ({ "A", "Kick" });
    EXPECT_EQ (pillText(), "Kick"); // set by the constructor; the pill draws it upper-cased

    struct Case
    {
        std::function<void()> step;
        const char* shown;
    };
    // The steps run in order and each builds on the state the previous one left: an edit after
    // Kick adds the mark, a selection clears it, and with nothing selected the pill falls back to
    // INIT, which also takes the mark.
    const Case cases[] = {
        { [this] { edit(); }, "Kick*" },
        { [this] { manager->selectPreset (0); }, "A" },
        { [this] { selectNothing(); }, "INIT" },
        { [this] { edit(); }, "INIT*" },
        { [this] { manager->selectPreset (1); }, "Kick" },
    };
    for (const auto& c : cases)
    {
        c.step();
        // The name is refreshed explicitly after each step, so the test checks what refreshName
        // shows rather than any automatic update.
        bar->refreshName();
        EXPECT_EQ (pillText(), c.shown);
    }
}

TEST_F (PresetBrowserTest, ArrowsStepAndWrapAndStartAtTheFirstPresetWhenNoneIsSelected)
{
    withPresets ({ "A", "B", "C" });
    // Starts at B, index 1, so two next clicks reach C and then wrap to A, and two previous clicks
    // wrap back to C and then reach B.
    manager->selectPreset (1);

    click ("nextButton");
    EXPECT_EQ (manager->currentPresetName(), "C");
    click ("nextButton");
    EXPECT_EQ (manager->currentPresetName(), "A");
    click ("previousButton");
    EXPECT_EQ (manager->currentPresetName(), "C");
    click ("previousButton");
    EXPECT_EQ (manager->currentPresetName(), "B");

    // With nothing selected either arrow lands on the first preset, A; selectNothing saves and
    // deletes its own preset, so the list is A, B, C again each time.
    for (const auto* arrow : { "nextButton", "previousButton" })
    {
        selectNothing();
        click (arrow);
        EXPECT_EQ (manager->currentPresetName(), "A") << arrow;
    }
}

TEST_F (PresetBrowserTest, WithAnEmptyListNothingHappens)
{
    auto& b = withPresets ({});
    // With no presets, all three buttons and menu item 1 must leave the manager untouched: no
    // notification, index still -1, and an empty menu.
    for (const auto* id : { "nextButton", "previousButton", "shuffleButton" })
        click (id);
    b.handlePresetMenuResult (1);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (manager->getCurrentIndex(), -1);
    EXPECT_EQ (b.buildPresetMenu().getNumItems(), 0);
}

TEST_F (PresetBrowserTest, ShuffleNeverRepeatsTheCurrentPresetAndNeedsTwo)
{
    auto& b = withPresets ({ "A", "B" });
    // Starts at B, index 1, the last saved; with one other preset to choose from, each shuffle
    // must go to index 1 - before.
    for (int i = 0; i < 10; ++i) // two presets: it alternates
    {
        const auto before = manager->getCurrentIndex();
        click ("shuffleButton");
        EXPECT_EQ (manager->getCurrentIndex(), 1 - before);
    }

    for (const auto* name : { "C", "D" })
        manager->savePreset (name);
    std::set<int> drawn;
    // Sixty calls, each required to land on an index different from the one before it.
    for (int i = 0; i < 60; ++i)
    {
        const auto before = manager->getCurrentIndex();
        b.shuffle();
        EXPECT_NE (manager->getCurrentIndex(), before);
        drawn.insert (manager->getCurrentIndex());
    }
    EXPECT_EQ (drawn.size(), 4u); // every preset is reachable (chance of missing one: below 1e-7)

    selectNothing(); // nothing selected: any preset may come up
    b.shuffle();
    // Any of the four indices 0 to 3 is accepted.
    EXPECT_TRUE (juce::isPositiveAndBelow (manager->getCurrentIndex(), 4));
}

TEST_F (PresetBrowserTest, ShuffleWithASinglePresetDoesNothing)
{
    auto& b = withPresets ({ "Only" });
    b.shuffle();
    // With no other preset to pick, the shuffle must not notify at all.
    EXPECT_EQ (changes, 0);
}

TEST_F (PresetBrowserTest, MenuListsEveryPresetAndTicksTheCurrentOne)
{
    auto& b = withPresets ({ "A", "B", "C" });
    manager->selectPreset (1);

    juce::StringArray texts;
    juce::Array<int> ids, ticked;
    const auto menu = b.buildPresetMenu();
    // Walks the top level of the built menu, collecting each item's text, ID and tick.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        ids.add (item.itemID);
        EXPECT_TRUE (item.isEnabled);
        if (item.isTicked)
            ticked.add (item.itemID);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "A", "B", "C" }));
    // Item IDs are the preset index plus one, so B at index 1 is ticked as ID 2; ID 0 stays free
    // for a dismissed menu.
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2, 3 }));
    EXPECT_EQ (ticked, juce::Array<int> ({ 2 }));
}

TEST_F (PresetBrowserTest, MenuResultClosesThePillAndSelectsTheChosenPreset)
{
    auto& b = withPresets ({ "A", "B", "C" });

    pillOf (b).setOpen (true);
    // Result 0 closes the pill but keeps C, the last saved preset, and fires no notification.
    b.handlePresetMenuResult (0); // dismissed
    EXPECT_FALSE (pillOf (b).isOpen());
    EXPECT_EQ (manager->currentPresetName(), "C");
    EXPECT_EQ (changes, 0);

    pillOf (b).setOpen (true);
    // ID 1 maps to index 0, so A becomes current.
    b.handlePresetMenuResult (1);
    EXPECT_FALSE (pillOf (b).isOpen());
    EXPECT_EQ (manager->currentPresetName(), "A");
}

TEST_F (PresetBrowserTest, SetAsDefaultRule)
{
    withPresets ({ "A", "B" }); // B loaded
    auto prefs = KnubPrefs::get();
    // The "<unset>" fallback tells a missing key apart from any name actually written.
    auto defaultPreset = [&prefs] { return prefs->file->getValue (qfn::settingsKeys::defaultPreset, "<unset>"); };
    const auto files = presetFileCount();

    PresetBrowser::setDefaultPreset (*manager, {}); // empty name: the loaded preset, nothing saved
    EXPECT_EQ (defaultPreset(), "B");
    EXPECT_EQ (presetFileCount(), files);

    PresetBrowser::setDefaultPreset (*manager, "New One"); // saved, selected, then the default
    EXPECT_EQ (defaultPreset(), "New One");
    EXPECT_EQ (manager->currentPresetName(), "New One");
    EXPECT_EQ (presetFileCount(), files + 1);

    // The returned result converts to false when the save fails, and the stored default stays "New
    // One".
    EXPECT_FALSE (PresetBrowser::setDefaultPreset (*manager, "???")); // the save fails: no default written
    EXPECT_EQ (defaultPreset(), "New One");

    // An existing name gives status nameTaken and neither saves, selects nor writes the default.
    const auto taken = PresetBrowser::setDefaultPreset (*manager, "A"); // exists: not replaced without leave
    EXPECT_EQ (taken.status, PresetManager::SaveResult::Status::nameTaken);
    EXPECT_EQ (defaultPreset(), "New One");
    EXPECT_EQ (manager->currentPresetName(), "New One");

    // The third argument allows replacing A; the file count stays files + 1 because A's file is
    // overwritten, not added.
    EXPECT_TRUE (PresetBrowser::setDefaultPreset (*manager, "A", true));
    EXPECT_EQ (defaultPreset(), "A");
    EXPECT_EQ (presetFileCount(), files + 1);

    selectNothing(); // nothing loaded and no name: nothing written
    // Writing "Old" first makes it visible whether the call below writes anything.
    prefs->file->setValue (qfn::settingsKeys::defaultPreset, "Old");
    PresetBrowser::setDefaultPreset (*manager, {});
    EXPECT_EQ (defaultPreset(), "Old");
}

TEST_F (PresetBrowserTest, SaveButtonOutsideAnEditorDoesNothing)
{
    auto& b = withPresets ({ "A" });
    // The bar sits in a plain component rather than an editor, so the save button has nowhere to
    // put its dialog.
    juce::Component parent;
    parent.setSize (b.getWidth(), b.getHeight());
    parent.addAndMakeVisible (b);
    qfn::test::PeerInput parentWindow (parent);

    parentWindow.click (parentWindow.centreOf (barButton (b, "saveButton")));
    // Still only the bar as child and no modal component: the click opened nothing.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PresetBrowserTest, TheLookAndFeelsSchemeReachesTheBarAndEveryButton)
{
    auto& b = withPresets ({});
    const auto* s = &colourSchemeAt (3);
    // Attaches scheme 3 to the bar; the expectations below show the bar, each button and the pill
    // all resolve that same scheme pointer.
    qfn::test::SchemeLookAndFeel look (b, s);
    EXPECT_EQ (&KnubLnF::schemeFor (b), s);
    for (const auto* id : { "shuffleButton", "previousButton", "nextButton", "saveButton" })
        EXPECT_EQ (&KnubLnF::schemeFor (barButton (b, id)), s) << id;
    EXPECT_EQ (&KnubLnF::schemeFor (pillOf (b)), s);

    // Painted in it: another scheme paints the bar differently.
    b.setSize (256, 21);
    const auto inScheme = qfn::test::renderComponent (b);
    // Switching to scheme 0 must change the rendered pixels, so the scheme is used for painting
    // and not just stored.
    look.set (&colourSchemeAt (0));
    EXPECT_FALSE (qfn::test::samePixels (inScheme, qfn::test::renderComponent (b)));
}

//==============================================================================
/** The bar inside an editor window, as the plug-in shows it: needs a display. */
class PresetBrowserOnScreenTest : public ::testing::Test
{
protected:
    // An editor laid out as the plug-in's: a 700 x 358 window with the bar at (200, 8), 300 x 22,
    // built on the processor's preset manager; the save dialog is expected to become its second
    // child.
    struct Editor : juce::AudioProcessorEditor
    {
        explicit Editor (GainAudioProcessor& p) : juce::AudioProcessorEditor (p), bar (*p.presetManager)
        {
            addAndMakeVisible (bar);
            setSize (700, 358);
            bar.setBounds (200, 8, 300, 22);
        }

        PresetBrowser bar;
    };

    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        qfn::test::TestEnvironment::clearConfigFolder();
        buildColourSchemes();
        processor = std::make_unique<GainAudioProcessor>();
        editor = std::make_unique<Editor> (*processor);
        // Style flags 0 give the editor a native peer, so clicks and keys can be sent through it.
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        editor.reset();
        qfn::test::pumpMessagesFor (30); // lets a cancelled dialog's modal callback delete it
        // The processor goes after the editor because the editor's bar refers to the processor's
        // preset manager.
        processor.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    SavePresetDialog* openDialog()
    {
        qfn::test::clickThroughPeer (barButton (editor->bar, "saveButton"));
        return shownDialog();
    }

    SavePresetDialog* shownDialog() const
    {
        // A dialog counts as shown only when the editor has exactly two children and the second is
        // a SavePresetDialog; otherwise this returns nullptr.
        return editor->getNumChildComponents() == 2 ? dynamic_cast<SavePresetDialog*> (editor->getChildComponent (1)) : nullptr;
    }

    /** Clicks the bar's save button and types `name` into the dialog, all through the window. */
    SavePresetDialog* openDialogAndType (const juce::String& name)
    {
        qfn::test::clickThroughPeer (barButton (editor->bar, "saveButton"));
        auto* dialog = shownDialog();
        // Typing is sent to the window and reaches whatever has focus, so it is skipped when no
        // dialog opened.
        if (dialog != nullptr)
            qfn::test::typeThroughPeer (*editor, name);
        return dialog;
    }

    void pressReturn() { qfn::test::pressKeyThroughPeer (*editor, juce::KeyPress (juce::KeyPress::returnKey)); }

    /** Lets the field report its keys (it does so asynchronously) and the dialog react. */
    static void settle() { qfn::test::pumpMessagesFor (100); }

    static juce::String presetText (const juce::String& name) { return presetsFolder().getChildFile (name + ".xml").loadFileAsString(); }

    /** A user's preset file; returns its text as stored. */
    static juce::String writeUserPreset (const juce::String& name, const juce::String& params)
    {
        // A minimal preset file whose PARAM elements are passed in by the caller.
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters>" + params + "</Parameters>\n";
        EXPECT_TRUE (presetsFolder().getChildFile (name + ".xml").replaceWithText (text));
        // The text is read back from disk, so later comparisons are against exactly what was
        // stored.
        return presetText (name);
    }

    bool dialogClosed()
    {
        // True once the editor holds only the bar again, meaning the dialog has gone.
        return qfn::test::pumpMessagesUntil ([this] { return editor->getNumChildComponents() == 1; });
    }

    std::unique_ptr<GainAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

TEST_F (PresetBrowserOnScreenTest, SaveDialogCoversTheEditorModallyAndSavesTheTrimmedName)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_TRUE (nameFieldOf (*dialog).hasKeyboardFocus (false));

    // The padded name is saved trimmed, as "Big Boom".
    qfn::test::typeThroughPeer (*editor, "  Big Boom  ");
    pressReturn();
    EXPECT_TRUE (dialogClosed());
    EXPECT_TRUE (presetsFolder().getChildFile ("Big Boom.xml").existsAsFile());
    EXPECT_EQ (processor->presetManager->currentPresetName(), "Big Boom");
}

TEST_F (PresetBrowserOnScreenTest, EscapeCancelAndABlockedClickCloseWithoutSaving)
{
    const auto files = presetFileCount();
    // Three ways of closing the dialog, run in turn on a freshly opened dialog each time.
    const std::function<void (SavePresetDialog&)> ways[] = {
        [this] (SavePresetDialog&) { qfn::test::pressKeyThroughPeer (*editor, juce::KeyPress (juce::KeyPress::escapeKey)); },
        [] (SavePresetDialog& d) { qfn::test::clickThroughPeer (cancelButtonOf (d)); },
        [this] (SavePresetDialog&) // a click on another window of the application, beside the editor
        {
            // A separate window 20 pixels right of the editor; clicking inside it is a click
            // outside the modal dialog.
            juce::Component elsewhere;
            elsewhere.setBounds (editor->getScreenBounds().getRight() + 20, editor->getScreenY(), 40, 40);
            qfn::test::PeerInput otherWindow (elsewhere);
            otherWindow.click ({ 20.0f, 20.0f });
        },
    };

    for (const auto& close : ways)
    {
        // Labels failures with the way's position in the array: 0 Escape, 1 Cancel, 2 the outside
        // click.
        SCOPED_TRACE ("way " + std::to_string (&close - ways));
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        // A name is filled in so that a close that saved would leave a file behind; the final
        // count shows none was written.
        nameFieldOf (*dialog).setText ("Not Saved", false);
        close (*dialog);
        EXPECT_TRUE (dialogClosed());
    }
    EXPECT_EQ (presetFileCount(), files);
}

TEST_F (PresetBrowserOnScreenTest, ClosingTheEditorUnderAnOpenDialogDeletesTheDialog)
{
    // The SafePointer turns null once the dialog component is deleted, which the pump below waits
    // for.
    juce::Component::SafePointer<SavePresetDialog> dialog (openDialog());
    ASSERT_NE (dialog, nullptr);
    editor.reset();
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&dialog] { return dialog == nullptr; }));
}

TEST_F (PresetBrowserOnScreenTest, SetAsDefaultWithAnEmptyNamePointsAtTheLoadedPreset)
{
    processor->presetManager->selectPreset (2);
    const auto loaded = processor->presetManager->currentPresetName();
    const auto files = presetFileCount();

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // With the name field left empty, set-as-default writes the loaded preset's name and saves no
    // file.
    qfn::test::clickThroughPeer (setDefaultButtonOf (*dialog));
    EXPECT_TRUE (dialogClosed());
    EXPECT_EQ (KnubPrefs::get()->file->getValue (qfn::settingsKeys::defaultPreset), loaded);
    EXPECT_EQ (presetFileCount(), files);
}

TEST_F (PresetBrowserOnScreenTest, MenuRescansBeforeListingAndItsDismissalClosesThePill)
{
    auto& bar = editor->bar;
    // Written behind the manager's back, so the name can only be listed if the bar rescans before
    // building its menu.
    ASSERT_TRUE (presetsFolder().getChildFile ("zz Added.xml")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters/>\n"));

    qfn::test::clickThroughPeer (pillOf (bar));
    EXPECT_TRUE (pillOf (bar).isOpen());
    EXPECT_TRUE (processor->presetManager->presetNames().contains ("zz Added"));

    // Dismissing the menu closes the pill asynchronously, hence the pump that follows.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&bar] { return ! pillOf (bar).isOpen(); }));
}
TEST_F (PresetBrowserOnScreenTest, AFailedSaveKeepsTheDialogOpenWithItsMessageAndTheFieldEditable)
{
    const auto files = presetFileCount();
    auto* dialog = openDialogAndType ("???");
    ASSERT_NE (dialog, nullptr);
    pressReturn();
    settle();

    ASSERT_EQ (shownDialog(), dialog);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    // The dialog stays open and modal, shows a message starting "Could not save: ", and keeps
    // focus in the field; no file is written.
    EXPECT_TRUE (dialog->getMessage().startsWith ("Could not save: ")) << dialog->getMessage();
    EXPECT_TRUE (messageLabelOf (*dialog).isShowing());
    EXPECT_TRUE (nameFieldOf (*dialog).hasKeyboardFocus (false));
    EXPECT_EQ (presetFileCount(), files);

    // The same for SAVE clicked: the focus comes back to the field, which takes the correction.
    qfn::test::clickThroughPeer (saveButtonOf (*dialog));
    settle();
    ASSERT_EQ (shownDialog(), dialog);
    EXPECT_TRUE (nameFieldOf (*dialog).hasKeyboardFocus (false));
    for (int i = 0; i < 3; ++i)
        qfn::test::pressKeyThroughPeer (*editor, juce::KeyPress (juce::KeyPress::backspaceKey));
    qfn::test::typeThroughPeer (*editor, "Fixed");
    settle();
    EXPECT_EQ (dialog->getMessage(), ""); // the message goes once the name changes
    pressReturn();
    EXPECT_TRUE (dialogClosed());
    EXPECT_TRUE (presetsFolder().getChildFile ("Fixed.xml").existsAsFile());
}

TEST_F (PresetBrowserOnScreenTest, AnExistingNameAsksFirstAndIsReplacedOnlyWhenTheUserSaysSo)
{
    // A user preset with buzz at 1, rescanned so the manager knows it before the dialog opens.
    const auto mine = writeUserPreset ("Drums", "<PARAM id=\"buzz\" value=\"1\"/>");
    processor->presetManager->rescanPresets();

    // Escape after the warning: nothing replaced.
    auto* dialog = openDialogAndType ("drums");
    ASSERT_NE (dialog, nullptr);
    pressReturn();
    settle();
    ASSERT_EQ (shownDialog(), dialog);
    EXPECT_TRUE (dialog->getMessage().contains ("\"Drums\"")) << dialog->getMessage();
    qfn::test::pressKeyThroughPeer (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (dialogClosed());
    EXPECT_EQ (presetText ("Drums"), mine);

    // A changed name withdraws the warning: "Drums 2" is a new preset beside Drums.
    dialog = openDialogAndType ("Drums");
    ASSERT_NE (dialog, nullptr);
    pressReturn();
    settle();
    // Typing after the warning changes the name and clears the message, so the next Return saves a
    // new preset.
    qfn::test::typeThroughPeer (*editor, " 2");
    settle();
    EXPECT_EQ (dialog->getMessage(), "");
    pressReturn();
    EXPECT_TRUE (dialogClosed());
    EXPECT_EQ (presetText ("Drums"), mine);
    EXPECT_TRUE (presetsFolder().getChildFile ("Drums 2.xml").existsAsFile());

    // Asked again with the same name: replaced, and it is the current preset.
    processor->parameters.getParameter ("buzz")->setValueNotifyingHost (0.25f); // a change since the last load
    processor->parameters.copyState();
    ASSERT_TRUE (processor->presetManager->isModified());
    dialog = openDialogAndType ("Drums");
    ASSERT_NE (dialog, nullptr);
    pressReturn();
    settle();
    // The first Return only warns and the file is unchanged; a second Return with the same name
    // replaces it.
    ASSERT_EQ (shownDialog(), dialog);
    EXPECT_EQ (presetText ("Drums"), mine);
    pressReturn();
    EXPECT_TRUE (dialogClosed());
    EXPECT_NE (presetText ("Drums"), mine);
    EXPECT_EQ (processor->presetManager->currentPresetName(), "Drums");
    // After the replace, Drums is current and no longer modified.
    EXPECT_FALSE (processor->presetManager->isModified());
}

TEST_F (PresetBrowserOnScreenTest, SetAsDefaultWithAnExistingNameAsksFirstToo)
{
    const auto mine = writeUserPreset ("Keys", {});
    auto prefs = KnubPrefs::get();
    prefs->file->setValue (qfn::settingsKeys::defaultPreset, "Default");

    auto* dialog = openDialogAndType ("Keys");
    ASSERT_NE (dialog, nullptr);
    // The first click warns and changes nothing: the Keys file and the "Default" setting both
    // stay.
    qfn::test::clickThroughPeer (setDefaultButtonOf (*dialog));
    settle();
    ASSERT_EQ (shownDialog(), dialog);
    EXPECT_EQ (presetText ("Keys"), mine);
    EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::defaultPreset), "Default");

    // A second click with the same name replaces Keys and makes it the default.
    qfn::test::clickThroughPeer (setDefaultButtonOf (*dialog));
    EXPECT_TRUE (dialogClosed());
    EXPECT_NE (presetText ("Keys"), mine);
    EXPECT_EQ (prefs->file->getValue (qfn::settingsKeys::defaultPreset), "Keys");
}

TEST_F (PresetBrowserOnScreenTest, NamesTypedInAnyScriptAreSavedAsTyped)
{
    const auto mine = writeUserPreset ("Drums", {});

    // Punctuation, an accented Latin letter and CJK text must each become the file name and
    // current name exactly as typed; the "Drums" file stays untouched because "Drums!" is a
    // different name.
    for (const auto& name : { juce::String ("Drums!"), juce::String (juce::CharPointer_UTF8 (u8"Über Bass")),
                              juce::String (juce::CharPointer_UTF8 (u8"低音 ベース")) })
    {
        ASSERT_NE (openDialogAndType (name), nullptr) << name;
        pressReturn();
        EXPECT_TRUE (dialogClosed()) << name;
        EXPECT_TRUE (presetsFolder().getChildFile (name + ".xml").existsAsFile()) << name;
        EXPECT_EQ (processor->presetManager->currentPresetName(), name);
    }
    EXPECT_EQ (presetText ("Drums"), mine);
}
} // namespace
