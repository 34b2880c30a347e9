#pragma once

/** The keys of the process-wide settings store ("ui.settings", KnubPrefs). Every reader and writer
    of the store takes its key from here, so a typo cannot make a reader miss what a writer stored.
    Each comment gives the value's type and the default that readers use when the key is absent.

    These are not the attribute names of the plug-in's saved state: that block has keys of its own
    (SavedState.cpp), some of them spelt alike. */
namespace qfn::settingsKeys
{
/** Text, "": the name of the colour scheme the user picked last; new instances start with it. */
inline constexpr auto themeName = "themeName";

/** Integer, 0: the colour scheme's index as older releases stored it; read only when "themeName"
    names no known scheme, and never written. */
inline constexpr auto legacyThemeIndex = "theme";

/** Boolean, true: whether new instances start with the editor's visual effects on. */
inline constexpr auto vfxEnabled = "vfxEnabled";

/** Integer, 0: the editor's animation rate in Hz for new instances; 0 or less is automatic, anything
    else is clamped to 5..60 Hz when read. */
inline constexpr auto vfxHz = "vfxHz";

/** Text, "": the name of the preset that new instances load; empty or unknown loads the first preset. */
inline constexpr auto defaultPreset = "defaultPreset";

/** Boolean, false: true once every missing factory preset file was written; later starts write none. */
inline constexpr auto factorySeeded = "factorySeeded";

/** XML text, "": the default parameter state of older releases. The preset library turns it into a
    user preset that becomes the default, then removes it (text that holds no state is just removed). */
inline constexpr auto legacyDefaultState = "defaultState";

/** Boolean, true: whether the editor shows tooltips. */
inline constexpr auto tooltips = "tooltips";

/** Floating point, 1.0: the editor's size as a factor of its design size, set by its resize grip. */
inline constexpr auto editorScale = "editorScale";

/** Boolean, true: whether the editor opens with its advanced panel open. */
inline constexpr auto advancedOpen = "advancedOpen";
} // namespace qfn::settingsKeys
