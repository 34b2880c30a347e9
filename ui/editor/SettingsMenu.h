#pragma once

#include "processor/GainAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfn
{
/** The settings menu under the cog: the version header, "Themes" (one item per registered colour
    scheme), "Enable VFX", "Show tooltips", "Animation Rate" (enabled only with VFX on) and
    "Oversampling", each ticked as the processor and the settings file stand when it is built.

    A choice changes the processor and the settings file itself; what it changes in the editor goes
    to the reactions its owner gives. Item IDs: 1 VFX, 6 tooltips, 200 + order oversampling,
    400 + row animation rate, 1000 + index scheme (last, so any number of user schemes fits).
    Message thread only. */
class SettingsMenu
{
public:
    /** What a choice changes in the editor. Any of them may be empty. */
    struct Reactions
    {
        std::function<void (int schemeIndex)> pickScheme; // the editor applies the scheme
        std::function<void (bool enabled)> effectsSwitched;
        std::function<void()> tooltipsSwitched;           // the setting settingsKeys::tooltips has changed
        std::function<void()> closed;                     // after every result, 0 (dismissed) included
    };

    /** `lookAndFeel` draws the menu and its submenus; both must outlive the menu. */
    SettingsMenu (GainAudioProcessor&, juce::LookAndFeel&, Reactions);

    /** The menu as it would be shown now. */
    juce::PopupMenu build() const;

    /** Shows the menu below `target` (at least 180 wide); the chosen item goes to apply(). A result
        that arrives after `target` was deleted is dropped, so the owner of the target must own
        this menu too. */
    void showAt (juce::Component& target);

    /** Carries out the item with ID `result`; 0 or an unknown ID only reports `closed`. */
    void apply (int result);

    static constexpr int minimumWidth = 180;

private:
    GainAudioProcessor& processor;
    juce::LookAndFeel& lookAndFeel;
    Reactions reactions;

    JUCE_DECLARE_NON_COPYABLE (SettingsMenu)
};
} // namespace qfn
