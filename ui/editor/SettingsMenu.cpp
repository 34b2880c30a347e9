// The settings menu under the cog: how it is built and what each choice changes.

#include "ui/editor/SettingsMenu.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/KnubPrefs.h"
#include "ui/controls/MenuFocus.h"

#include <array>

namespace qfn
{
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

// Item IDs. The schemes come last: their number has no limit (user theme files add to it), so their
// IDs must not run into another range.
constexpr int vfxItem = 1;
constexpr int tooltipsItem = 6;
constexpr int firstOversamplingItem = 200;
constexpr int firstRateItem = 400;
constexpr int firstSchemeItem = 1000;
} // namespace

SettingsMenu::SettingsMenu (GainAudioProcessor& p, juce::LookAndFeel& lnf, Reactions r)
    : processor (p), lookAndFeel (lnf), reactions (std::move (r))
{
}

juce::PopupMenu SettingsMenu::build() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("v" JucePlugin_VersionString);

    juce::PopupMenu themes;
    themes.setLookAndFeel (&lookAndFeel);
    const auto activeScheme = processor.colourSchemeIndex.load();
    for (int i = 0; i < colourSchemeCount(); ++i)
        themes.addItem (firstSchemeItem + i, colourSchemeAt (i).name, true, i == activeScheme);
    menu.addSubMenu ("Themes", themes);

    const auto vfxOn = processor.vfxEnabled.load();
    menu.addItem (vfxItem, "Enable VFX", true, vfxOn);
    menu.addItem (tooltipsItem, "Show tooltips", true, KnubPrefs::get()->file->getBoolValue (settingsKeys::tooltips, true));

    juce::PopupMenu rates;
    rates.setLookAndFeel (&lookAndFeel);
    const auto frameHz = processor.vfxFrameHz.load();
    for (int i = 0; i < (int) animationRates.size(); ++i)
    {
        const auto& rate = animationRates[(size_t) i];
        const auto text = rate.hz > 0 ? juce::String (rate.hz) + " Hz" + rate.suffix : juce::String ("Auto (match this machine)");
        rates.addItem (firstRateItem + i, text, true, frameHz == rate.hz);
    }
    menu.addSubMenu ("Animation Rate", rates, vfxOn);

    juce::PopupMenu oversampling;
    oversampling.setLookAndFeel (&lookAndFeel);
    const auto order = processor.oversamplingOrder.load();
    for (int i = 0; i < (int) oversamplingNames.size(); ++i)
        oversampling.addItem (firstOversamplingItem + i, oversamplingNames[(size_t) i], true, order == i);
    menu.addSubMenu ("Oversampling", oversampling);

    return menu;
}

void SettingsMenu::showAt (juce::Component& target)
{
    // Deleting the target's owner dismisses the menu (its target goes) and deletes this menu with
    // it: the handler then finds no target and does nothing.
    auto options = juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (minimumWidth);
    build().showMenuAsync (options, [this, safeTarget = juce::Component::SafePointer<juce::Component> (&target)] (int result) {
        if (safeTarget == nullptr)
            return;
        // The pick's click gave the menu's own window the keyboard focus, and it went with the
        // window: hand it back to the editor's window now, not at the next click into it.
        if (result != 0)
            MenuFocus::returnAfterPick (*safeTarget);
        apply (result);
    });
}

void SettingsMenu::apply (int result)
{
    const auto prefs = KnubPrefs::get();
    auto& settings = *prefs->file;

    if (result == vfxItem)
    {
        const auto enabled = ! processor.vfxEnabled.load();
        processor.vfxEnabled.store (enabled);
        settings.setValue (settingsKeys::vfxEnabled, enabled);
        if (reactions.effectsSwitched)
            reactions.effectsSwitched (enabled);
    }
    else if (result == tooltipsItem)
    {
        settings.setValue (settingsKeys::tooltips, ! settings.getBoolValue (settingsKeys::tooltips, true));
        if (reactions.tooltipsSwitched)
            reactions.tooltipsSwitched();
    }
    else if (result >= firstSchemeItem && result < firstSchemeItem + colourSchemeCount())
    {
        if (reactions.pickScheme)
            reactions.pickScheme (result - firstSchemeItem);
        const auto index = processor.colourSchemeIndex.load();
        if (index < colourSchemeCount())
            settings.setValue (settingsKeys::themeName, colourSchemeAt (index).name);
    }
    else if (result >= firstOversamplingItem && result < firstOversamplingItem + (int) oversamplingNames.size())
    {
        // The order travels with the processor's state, not the settings file.
        processor.setOversamplingOrder (result - firstOversamplingItem);
    }
    else if (result >= firstRateItem && result < firstRateItem + (int) animationRates.size())
    {
        const auto hz = GainAudioProcessor::limitVfxFrameHz (animationRates[(size_t) (result - firstRateItem)].hz);
        processor.vfxFrameHz.store (hz);
        settings.setValue (settingsKeys::vfxHz, hz);
    }

    if (reactions.closed)
        reactions.closed();
}
} // namespace qfn
