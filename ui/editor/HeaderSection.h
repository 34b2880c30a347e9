#pragma once

#include "presets/PresetManager.h"
#include "ui/controls/BrandBadge.h"
#include "ui/controls/PresetBrowser.h"
#include "ui/controls/SettingsCog.h"
#include "ui/controls/TextSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qfn
{
/** The bar along the top of the editor: the settings cog, the brand badge, the preset bar and the
    DRY and MIX strips. It creates, owns and places them in its own coordinates (design units, the
    section's top-left at 0, 0); the editor places the section as one rectangle and gives it its
    scale.

    What the section does not decide it asks its owner through the callbacks: a click on the cog
    (the owner shows the settings menu at getSettingsMenuTarget()), a click on the badge (the owner
    toggles bypass) and whether the plug-in is bypassed (the badge's look). The strips reset to the
    value `presetValue` gives. The section does not listen to anything: its owner calls
    refreshStrips() once per frame and refreshPresetName() after a preset load. The children carry
    the component IDs "settingsCog", "brandBadge", "presetBar", "drySlider" and "mixSlider". The
    section itself takes no mouse clicks (only its children do). Message thread only. */
class HeaderSection : public juce::Component
{
public:
    /** The value a parameter stores in the loaded preset, else the fallback. */
    using PresetValue = std::function<double (const juce::String& parameterId, double fallback)>;

    /** What the owner answers for the section. */
    struct Callbacks
    {
        std::function<void()> settingsClicked; // the cog was clicked
        std::function<void()> badgeClicked;    // the brand badge was clicked (left button)
        std::function<bool()> isBypassed;      // asked by the badge when it paints
    };

    /** The strips edit ids::dryGain and ids::mix of `parameters`; the preset bar steps through
        `presetManager` (no preset bar when it is null; it must outlive the section). */
    HeaderSection (juce::AudioProcessorValueTreeState& parameters, PresetManager* presetManager, PresetValue presetValue,
                   Callbacks callbacks);
    ~HeaderSection() override;

    /** Where each child sits, in the section's design units (the editor gives the section 700 x 33). */
    static inline const juce::Rectangle<int> settingsCogBounds { 8, 4, 21, 21 };
    static inline const juce::Rectangle<int> brandBadgeBounds { 50, 4, 90, 21 };
    static inline const juce::Rectangle<int> presetBarBounds { 222, 4, 256, 21 };
    static inline const juce::Rectangle<int> dryStripBounds { 486, 4, 100, 21 };
    static inline const juce::Rectangle<int> mixStripBounds { 592, 4, 100, 21 };

    /** The strips show their parameters' current values (a repaint only when a value moved). */
    void refreshStrips();

    /** The preset bar shows the manager's current preset name. */
    void refreshPresetName();

    /** The cog shows whether the settings menu is open; the owner tells it when the menu opens and
        closes. */
    void setSettingsMenuOpen (bool open);
    bool isSettingsMenuOpen() const noexcept;

    /** The component the settings menu opens at: the cog. */
    juce::Component& getSettingsMenuTarget() noexcept;

    /** The brand badge, which the bypass overlay keeps clear and labels. */
    const BrandBadge& getBrandBadge() const noexcept { return brandBadge; }

    void resized() override;

private:
    SettingsCog settingsCog;
    BrandBadge brandBadge;
    std::unique_ptr<PresetBrowser> presetBar; // null without a preset library
    TextSlider mixSlider, drySlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderSection)
};
} // namespace qfn
