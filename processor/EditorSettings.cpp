// The editor's settings: their start values from the settings store and the animation rate's limits.

#include "processor/EditorSettings.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/KnubPrefs.h"

#include <juce_core/juce_core.h>

namespace qfn
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void EditorSettings::loadEditorSettings()
{
    const auto prefs = KnubPrefs::get(); // held for this step only
    const auto& settings = *prefs->file;
    colourSchemeIndex.store (restoreColourScheme (settings.getValue (settingsKeys::themeName),
                                                  settings.getIntValue (settingsKeys::legacyThemeIndex, 0)),
                             relaxed);
    vfxEnabled.store (settings.getBoolValue (settingsKeys::vfxEnabled, true), relaxed);
    vfxFrameHz.store (limitVfxFrameHz (settings.getIntValue (settingsKeys::vfxHz, 0)), relaxed);
}

int EditorSettings::limitVfxFrameHz (int hz) noexcept
{
    constexpr int slowestHz = 5, fastestHz = 60;
    if (hz <= 0)
        return 0;
    return juce::jlimit (slowestHz, fastestHz, hz);
}
} // namespace qfn
