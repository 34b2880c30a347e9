// The editor's header bar: the cog, the brand badge, the preset bar and the DRY and MIX strips, wired and placed.

#include "ui/editor/HeaderSection.h"

#include "processor/ParameterIds.h"

namespace qfn
{
// Builds and wires the header's children: each callback is moved out of `callbacks` into its
// control, and one `presetValue` provider serves both strips.
HeaderSection::HeaderSection (juce::AudioProcessorValueTreeState& parameters, PresetManager* presetManager,
                              PresetValue presetValue, Callbacks callbacks)
    : mixSlider (parameters, ids::mix, "MIX"), drySlider (parameters, ids::dryGain, "DRY")
{
    // Clicks on the bar between the children go to the editor, as if the bar were not there.
    setInterceptsMouseClicks (false, true);

    settingsCog.setComponentID ("settingsCog");
    settingsCog.onClick = std::move (callbacks.settingsClicked);
    addAndMakeVisible (settingsCog);

    brandBadge.setComponentID ("brandBadge");
    brandBadge.onClick = std::move (callbacks.badgeClicked);
    brandBadge.isBypassed = std::move (callbacks.isBypassed);
    addAndMakeVisible (brandBadge);

    // The preset bar exists only when a preset manager is given; every later use checks it for
    // null.
    if (presetManager != nullptr)
    {
        presetBar = std::make_unique<PresetBrowser> (*presetManager);
        presetBar->setComponentID ("presetBar");
        addAndMakeVisible (*presetBar);
    }

    mixSlider.setComponentID ("mixSlider");
    mixSlider.setTooltip ("MIX - Blends the processed sound back in with the original");
    // Passed by copy because `drySlider` takes the same provider by move below, so this call must
    // come first.
    mixSlider.setDefaultValueProvider (presetValue);
    addAndMakeVisible (mixSlider);

    drySlider.setComponentID ("drySlider");
    drySlider.setValueKind (TextSlider::decibelKind);
    drySlider.repaint();
    drySlider.setTooltip ("DRY - Adjusts the gain of the unprocessed signal in the MIX blend. Does nothing at MIX 100 %");
    drySlider.setDefaultValueProvider (std::move (presetValue));
    addAndMakeVisible (drySlider);
}

HeaderSection::~HeaderSection() = default;

// Called on every editor frame by `advanceFrame`, so the strips track parameter changes made
// elsewhere.
void HeaderSection::refreshStrips()
{
    mixSlider.refresh();
    drySlider.refresh();
}

// Also run after preset glides start or finish, so the bar shows the newly loaded name.
void HeaderSection::refreshPresetName()
{
    if (presetBar != nullptr)
        presetBar->refreshName();
}

void HeaderSection::setSettingsMenuOpen (bool open)
{
    settingsCog.setMenuOpen (open);
}

bool HeaderSection::isSettingsMenuOpen() const noexcept
{
    return settingsCog.isMenuOpen();
}

juce::Component& HeaderSection::getSettingsMenuTarget() noexcept
{
    return settingsCog;
}

// Fixed bounds in the header's logical units; the editor scales the whole header through its
// transform, so nothing here depends on the scale.
void HeaderSection::resized()
{
    settingsCog.setBounds (settingsCogBounds);
    brandBadge.setBounds (brandBadgeBounds);
    if (presetBar != nullptr)
        presetBar->setBounds (presetBarBounds);
    drySlider.setBounds (dryStripBounds);
    mixSlider.setBounds (mixStripBounds);
}
} // namespace qfn
