#pragma once

#include <juce_core/juce_core.h>

namespace qfn::platform
{
/** The user's roaming application-data folder: where per-user settings, presets and themes live.

    On Linux this is $XDG_CONFIG_HOME when it holds an absolute path, else $HOME/.config when $HOME
    holds an absolute path. The folder is only worked out, never created. When neither variable gives
    an absolute path the result is an empty juce::File: callers must test for that before they build a
    child path, because a child of the empty path would land at the filesystem root.
*/
juce::File roamingAppDataFolder();
} // namespace qfn::platform
