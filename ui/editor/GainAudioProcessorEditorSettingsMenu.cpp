// The settings menu under the cog: how it is built and what each choice changes.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/KnubPrefs.h"
#include "ui/controls/MenuFocus.h"

#include <array>

using qfn::KnubPrefs;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;

namespace
{
/** The animation rates of the settings menu: Hz (0 = automatic) and the text after "<n> Hz". */
struct AnimationRate
{
    int hz;
    const char* suffix;
};

constexpr std::array<AnimationRate, 8> animationRates { {
    { 0, "" }, { 60, " (smooth)" }, { 30, "" }, { 24, "" }, { 15, "" }, { 12, "" }, { 10, " (choppy)" }, { 5, " (very choppy)" },
} };

constexpr std::array<const char*, 5> oversamplingNames { "Off", "2x", "4x", "8x", "16x" };

// Settings menu item IDs. The schemes come last: their number has no limit (user theme files add
// to it), so their IDs must not run into another range.
constexpr int vfxItem = 1;
constexpr int tooltipsItem = 6;
constexpr int firstOversamplingItem = 200;
constexpr int firstRateItem = 400;
constexpr int firstSchemeItem = 1000;
} // namespace

juce::PopupMenu GainAudioProcessorEditor::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("v" JucePlugin_VersionString);

    juce::PopupMenu themes;
    themes.setLookAndFeel (&lookAndFeel);
    const auto activeScheme = audioProcessor.colourSchemeIndex.load();
    for (int i = 0; i < colourSchemeCount(); ++i)
        themes.addItem (firstSchemeItem + i, colourSchemeAt (i).name, true, i == activeScheme);
    menu.addSubMenu ("Themes", themes);

    const auto vfxOn = audioProcessor.vfxEnabled.load();
    menu.addItem (vfxItem, "Enable VFX", true, vfxOn);
    menu.addItem (tooltipsItem, "Show tooltips", true, KnubPrefs::get()->file->getBoolValue ("tooltips", true));

    juce::PopupMenu rates;
    rates.setLookAndFeel (&lookAndFeel);
    const auto frameHz = audioProcessor.vfxFrameHz.load();
    for (int i = 0; i < (int) animationRates.size(); ++i)
    {
        const auto& rate = animationRates[(size_t) i];
        const auto text = rate.hz > 0 ? juce::String (rate.hz) + " Hz" + rate.suffix : juce::String ("Auto (match this machine)");
        rates.addItem (firstRateItem + i, text, true, frameHz == rate.hz);
    }
    menu.addSubMenu ("Animation Rate", rates, vfxOn);

    juce::PopupMenu oversampling;
    oversampling.setLookAndFeel (&lookAndFeel);
    const auto order = audioProcessor.oversamplingOrder.load();
    for (int i = 0; i < (int) oversamplingNames.size(); ++i)
        oversampling.addItem (firstOversamplingItem + i, oversamplingNames[(size_t) i], true, order == i);
    menu.addSubMenu ("Oversampling", oversampling);

    return menu;
}

void GainAudioProcessorEditor::showSettingsMenu()
{
    settingsCog.setMenuOpen (true);

    // The menu outlives nothing: deleting the editor dismisses it (its target goes), and the
    // handler then finds no editor.
    auto options = juce::PopupMenu::Options().withTargetComponent (&settingsCog).withMinimumWidth (180);
    buildSettingsMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<GainAudioProcessorEditor> (this)] (int result) {
        if (safeThis != nullptr)
            safeThis->handleSettingsMenuResult (result);
    });
}

void GainAudioProcessorEditor::handleSettingsMenuResult (int result)
{
    settingsCog.setMenuOpen (false);
    if (result != 0)
        qfn::MenuFocus::returnAfterPick (settingsCog);

    const auto prefs = KnubPrefs::get();
    auto& settings = *prefs->file;

    if (result == vfxItem)
    {
        const auto enabled = ! audioProcessor.vfxEnabled.load();
        audioProcessor.vfxEnabled.store (enabled);
        if (! enabled)
            macroDisplay->clearParticles();
        settings.setValue ("vfxEnabled", enabled);
        repaint();
    }
    else if (result == tooltipsItem)
    {
        settings.setValue ("tooltips", ! settings.getBoolValue ("tooltips", true));
        updateTooltipWindow();
    }
    else if (result >= firstSchemeItem && result < firstSchemeItem + colourSchemeCount())
    {
        applyTheme (result - firstSchemeItem);
        const auto index = audioProcessor.colourSchemeIndex.load();
        if (index < colourSchemeCount())
            settings.setValue ("themeName", colourSchemeAt (index).name);
    }
    else if (result >= firstOversamplingItem && result < firstOversamplingItem + (int) oversamplingNames.size())
    {
        // The order travels with the processor's state, not the settings file.
        audioProcessor.setOversamplingOrder (result - firstOversamplingItem);
    }
    else if (result >= firstRateItem && result < firstRateItem + (int) animationRates.size())
    {
        const auto hz = GainAudioProcessor::limitVfxFrameHz (animationRates[(size_t) (result - firstRateItem)].hz);
        audioProcessor.vfxFrameHz.store (hz);
        settings.setValue ("vfxHz", hz);
    }
}
