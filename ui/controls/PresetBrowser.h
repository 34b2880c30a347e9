#pragma once

#include "presets/PresetManager.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/PresetPill.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** The preset bar of the editor header: shuffle · previous · name pill · next · save. It keeps no
    preset state: the pill shows what the manager holds whenever refreshName() is called, and every
    action goes through the manager, whose change callback then reaches the editor (which calls
    refreshName() in turn; the bar never refreshes itself after its own actions). The pill opens a
    menu of every preset; the save button opens the save dialog over the enclosing editor. The
    children carry the component IDs "shuffleButton", "previousButton", "pill", "nextButton" and
    "saveButton". The manager must outlive the bar. Message thread only. */
class PresetBrowser : public juce::Component
{
public:
    explicit PresetBrowser (PresetManager& presetManager);
    ~PresetBrowser() override;

    /** The pill shows the current preset's name, or "INIT" when no entry is selected, followed by
        "*" while the state is modified. Call it from the manager's change callback. */
    void refreshName();

    /** Next preset, wrapping from the last to the first; the first one when none is selected. */
    void stepForward();

    /** Previous preset, wrapping from the first to the last; the first one when none is selected. */
    void stepBack();

    /** A randomly drawn preset other than the current one; nothing with fewer than two presets. */
    void shuffle();

    /** Rescans the preset folder, turns the pill's chevron open and shows the preset menu under the
        pill, at least as wide as the bar; its result goes to handlePresetMenuResult(). */
    void showPresetMenu();

    /** The preset menu: item i + 1 for preset i, ticked when it is the current one. */
    juce::PopupMenu buildPresetMenu() const;

    /** Closes the pill's chevron; a result above 0 hands the keyboard focus back to the editor's
        window (MenuFocus) and selects preset result - 1 (0: menu dismissed). */
    void handlePresetMenuResult (int result);

    /** Opens the save dialog modally over the nearest enclosing audio-processor editor, drawn at the
        scale the bar is drawn at in that editor; nothing when the bar is not inside one. The dialog
        deletes itself when it closes. */
    void openSaveDialog();

    /** The SET AS DEFAULT rule for a trimmed name: a non-empty name is saved first (replacing an
        existing preset only when `replaceExisting`; a save that does not happen writes no default
        and its result is returned); then the current preset's name, when there is one, becomes the
        setting "defaultPreset" that new instances start with. */
    static PresetManager::SaveResult setDefaultPreset (PresetManager& presetManager, const juce::String& name,
                                                       bool replaceExisting = false);

    void resized() override;

    /** Gap between neighbouring buttons, and the width of the two arrow buttons. */
    static constexpr int gap = 2;
    static constexpr int arrowWidth = 28;

private:
    IconButton shuffleButton { IconButton::shuffle, "Shuffle" };
    IconButton previousButton { IconButton::previous, "Prev" };
    PresetPill pill;
    IconButton nextButton { IconButton::next, "Next" };
    IconButton saveButton { IconButton::save, "Save" };

    int presetCount() const noexcept;

    PresetManager* manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace qfn
