// The preset bar: stepping, shuffling and picking presets, the save dialog, and the default preset.

#include "ui/controls/PresetBrowser.h"
#include "ui/controls/KnubLnF.h"

#include "processor/KnubPrefs.h"
#include "ui/controls/MenuFocus.h"
#include "ui/controls/SavePresetDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
PresetBrowser::PresetBrowser (PresetManager& presetManager) : manager (&presetManager)
{
    shuffleButton.setComponentID ("shuffleButton");
    previousButton.setComponentID ("previousButton");
    pill.setComponentID ("pill");
    nextButton.setComponentID ("nextButton");
    saveButton.setComponentID ("saveButton");

    for (auto* child : std::initializer_list<juce::Component*> { &shuffleButton, &previousButton, &pill, &nextButton, &saveButton })
        addAndMakeVisible (child);

    shuffleButton.onClick = [this] { shuffle(); };
    previousButton.onClick = [this] { stepBack(); };
    nextButton.onClick = [this] { stepForward(); };
    pill.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { openSaveDialog(); };

    shuffleButton.setTooltip ("Shuffle preset");
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    saveButton.setTooltip ("Save preset");

    refreshName();
}

PresetBrowser::~PresetBrowser() = default;

int PresetBrowser::presetCount() const noexcept
{
    return (int) manager->getEntries().size();
}

void PresetBrowser::refreshName()
{
    const auto name = manager->currentPresetName();
    auto text = name.isNotEmpty() ? name : juce::String ("INIT");
    if (manager->isModified())
        text << "*";
    pill.setName (text);
}

void PresetBrowser::stepForward()
{
    const auto count = presetCount();
    if (count == 0)
        return;

    const auto index = manager->getCurrentIndex();
    manager->selectPreset (index < 0 ? 0 : (index + 1) % count);
}

void PresetBrowser::stepBack()
{
    const auto count = presetCount();
    if (count == 0)
        return;

    const auto index = manager->getCurrentIndex();
    manager->selectPreset (index < 0 ? 0 : (index + count - 1) % count);
}

void PresetBrowser::shuffle()
{
    const auto count = manager->presetNames().size();
    if (count < 2)
        return;

    // Redraw until the draw differs from the current preset; with none selected (-1) the first
    // draw stands. Each draw succeeds with probability at least 1/2, so this ends quickly.
    juce::Random random;
    auto pick = random.nextInt (count);
    while (pick == manager->getCurrentIndex())
        pick = random.nextInt (count);

    manager->selectPreset (pick);
}

juce::PopupMenu PresetBrowser::buildPresetMenu() const
{
    juce::PopupMenu menu;
    const auto names = manager->presetNames();
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, i == manager->getCurrentIndex());
    return menu;
}

void PresetBrowser::showPresetMenu()
{
    manager->rescanPresets(); // files added or removed on disk since the last scan show up
    pill.setOpen (true);

    auto menu = buildPresetMenu();
    menu.setLookAndFeel (&getLookAndFeel());

    juce::Component::SafePointer<PresetBrowser> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pill).withMinimumWidth (getWidth()),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr) // the editor may have closed while the menu was up
                                safeThis->handlePresetMenuResult (result);
                        });
}

void PresetBrowser::handlePresetMenuResult (int result)
{
    pill.setOpen (false);
    if (result > 0)
    {
        MenuFocus::returnAfterPick (pill);
        manager->selectPreset (result - 1);
    }
}

void PresetBrowser::openSaveDialog()
{
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return;

    auto* dialog = new SavePresetDialog (&KnubLnF::schemeFor (*this));
    auto* presetManager = manager; // outlives the editor, and so the dialog
    dialog->onSave = [presetManager] (const juce::String& name, bool replaceExisting)
    { return presetManager->savePreset (name, replaceExisting); };
    dialog->onSetDefault = [presetManager] (const juce::String& name, bool replaceExisting)
    { return setDefaultPreset (*presetManager, name, replaceExisting); };

    // The bar sits in the editor at the editor's scale: the dialog takes the same, as a menu
    // opened from the bar does.
    editor->addAndMakeVisible (dialog);
    dialog->coverParentAtScaleOf (this);
    dialog->toFront (true);
    // The modal callback owns the dialog: it runs (asynchronously) however the modal state ends,
    // also when the editor closes under it, and deletes it.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog] (int) { delete dialog; }), false);
}

PresetManager::SaveResult PresetBrowser::setDefaultPreset (PresetManager& presetManager, const juce::String& name,
                                                           bool replaceExisting)
{
    if (name.isNotEmpty())
        if (auto result = presetManager.savePreset (name, replaceExisting); ! result)
            return result;

    const auto target = presetManager.currentPresetName(); // the preset just saved, or the one loaded
    if (target.isNotEmpty())
        KnubPrefs::get()->file->setValue (qfn::settingsKeys::defaultPreset, target);
    return {};
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds();
    const auto h = area.getHeight();

    shuffleButton.setBounds (area.removeFromLeft (h));
    area.removeFromLeft (gap);
    previousButton.setBounds (area.removeFromLeft (arrowWidth));

    saveButton.setBounds (area.removeFromRight (h));
    area.removeFromRight (gap);
    nextButton.setBounds (area.removeFromRight (arrowWidth));

    area.removeFromLeft (gap);
    area.removeFromRight (gap);
    pill.setBounds (area);
}
} // namespace qfn
