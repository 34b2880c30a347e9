/*
 * Checks that the settings menu keeps theme item IDs in the 100 to 199 range even when more than a
 * hundred colour schemes exist, so that a menu result in the 200s still changes oversampling and
 * leaves the chosen scheme alone.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "support/EditorFixture.h"
#include "ui/editor/GainAudioProcessorEditor.h"

using qfn::addColourScheme;
using qfn::buildColourSchemes;
using qfn::ColourScheme;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;

namespace
{
class SettingsMenuThemeLimit : public qfn::test::EditorFixture {};

/** The IDs of the settings menu's "Themes" submenu. */
std::vector<int> themeItemIds (const juce::PopupMenu& menu)
{
    // Collects the item IDs of every top-level submenu titled "Themes"; the result is empty when
    // the menu has no such submenu.
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Themes" && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator theme (*it.getItem().subMenu); theme.next();)
                ids.push_back (theme.getItem().itemID);
    return ids;
}
} // namespace

TEST_F (SettingsMenuThemeLimit, BeyondAHundredThemesNoThemeTakesTheOversamplingItemsIds)
{
    // More user themes than the hundred IDs the theme items have.
    buildColourSchemes();
    // Adds copies of scheme 0 under distinct names until there are 120; nothing is added if the
    // registry already holds that many.
    for (int i = colourSchemeCount(); i < 120; ++i)
    {
        ColourScheme extra = colourSchemeAt (0);
        extra.name = "theme limit " + juce::String (i);
        addColourScheme (extra);
    }
    ASSERT_GE (colourSchemeCount(), 120);

    auto& e = makeEditor();
    const auto ids = themeItemIds (e.buildSettingsMenu());
    // With 120 schemes, only the first hundred get items, numbered 100 to 199.
    ASSERT_EQ (ids.size(), 100u);
    EXPECT_EQ (ids.front(), 100);
    EXPECT_EQ (ids.back(), 199);

    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    // Kept so the next step can show that ID 204 did not select a scheme, which an uncapped
    // numbering of 100 plus the index would give to scheme 104.
    const auto scheme = processor->colourSchemeIndex.load();
    e.handleSettingsMenuResult (204); // 4x oversampling, not theme 104
    EXPECT_EQ (processor->oversamplingOrder.load(), 4);
    EXPECT_EQ (processor->colourSchemeIndex.load(), scheme);
}
