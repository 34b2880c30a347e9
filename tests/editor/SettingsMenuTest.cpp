#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "ui/controls/KnubLnF.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/editor/SettingsMenu.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using qfn::KnubPrefs;
using qfn::SettingsMenu;
using qfn::addColourScheme;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::findColourScheme;

struct MenuItemInfo
{
    juce::String text;
    int id;
    bool ticked, enabled, header;
    std::vector<MenuItemInfo> sub;
};

std::vector<MenuItemInfo> describe (const juce::PopupMenu& menu)
{
    std::vector<MenuItemInfo> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.isSectionHeader,
                           item.subMenu != nullptr ? describe (*item.subMenu) : std::vector<MenuItemInfo> {} });
    }
    return items;
}

/** The menu on a processor of its own, with reactions that record what reached them. */
class SettingsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::test::TestEnvironment::clearConfigFolder();
        processor = std::make_unique<GainAudioProcessor>();

        SettingsMenu::Reactions reactions;
        reactions.pickScheme = [this] (int index) {
            pickedSchemes.push_back (index);
            processor->colourSchemeIndex.store (index); // as the editor's theme change does
        };
        reactions.effectsSwitched = [this] (bool enabled) { effectSwitches.push_back (enabled); };
        reactions.tooltipsSwitched = [this] { ++tooltipSwitches; };
        reactions.closed = [this] { ++closes; };
        menu = std::make_unique<SettingsMenu> (*processor, lookAndFeel, std::move (reactions));
    }

    void TearDown() override
    {
        menu.reset();
        processor.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    std::vector<MenuItemInfo> items() const { return describe (menu->build()); }

    qfn::KnubLnF lookAndFeel;
    std::unique_ptr<GainAudioProcessor> processor;
    std::unique_ptr<SettingsMenu> menu;
    std::vector<int> pickedSchemes;
    std::vector<bool> effectSwitches;
    int tooltipSwitches = 0, closes = 0;
};

TEST_F (SettingsMenuTest, ListsItsItemsWithTicksAndTheVersionHeader)
{
    processor->vfxFrameHz = 30;
    processor->setOversamplingOrder (2);

    auto shown = items();
    ASSERT_EQ (shown.size(), 6u);
    EXPECT_TRUE (shown[0].header);
    EXPECT_EQ (shown[0].text, "v1.2.1");
    EXPECT_EQ (shown[1].text, "Themes");
    ASSERT_EQ ((int) shown[1].sub.size(), colourSchemeCount());
    for (int i = 0; i < colourSchemeCount(); ++i)
    {
        EXPECT_EQ (shown[1].sub[(size_t) i].id, 1000 + i);
        EXPECT_EQ (shown[1].sub[(size_t) i].text, colourSchemeAt (i).name);
        EXPECT_EQ (shown[1].sub[(size_t) i].ticked, i == processor->colourSchemeIndex.load());
    }
    EXPECT_EQ (shown[2].text, "Enable VFX");
    EXPECT_EQ (shown[2].id, 1);
    EXPECT_TRUE (shown[2].ticked);
    EXPECT_EQ (shown[3].text, "Show tooltips");
    EXPECT_EQ (shown[3].id, 6);
    EXPECT_TRUE (shown[3].ticked);

    EXPECT_EQ (shown[4].text, "Animation Rate");
    EXPECT_TRUE (shown[4].enabled);
    const std::vector<juce::String> rateTexts { "Auto (match this machine)", "60 Hz (smooth)", "30 Hz", "24 Hz",
                                                "15 Hz", "12 Hz", "10 Hz (choppy)", "5 Hz (very choppy)" };
    ASSERT_EQ (shown[4].sub.size(), rateTexts.size());
    for (size_t i = 0; i < rateTexts.size(); ++i)
    {
        EXPECT_EQ (shown[4].sub[i].text, rateTexts[i]);
        EXPECT_EQ (shown[4].sub[i].id, 400 + (int) i);
        EXPECT_EQ (shown[4].sub[i].ticked, i == 2) << rateTexts[i];
    }

    EXPECT_EQ (shown[5].text, "Oversampling");
    const std::vector<juce::String> orders { "Off", "2x", "4x", "8x", "16x" };
    ASSERT_EQ (shown[5].sub.size(), orders.size());
    for (size_t i = 0; i < orders.size(); ++i)
    {
        EXPECT_EQ (shown[5].sub[i].text, orders[i]);
        EXPECT_EQ (shown[5].sub[i].id, 200 + (int) i);
        EXPECT_EQ (shown[5].sub[i].ticked, i == 2);
    }

    // A rate no row has (an edited settings file) ticks none; with VFX off the rates are disabled.
    processor->vfxFrameHz = 20;
    processor->vfxEnabled = false;
    shown = items();
    EXPECT_FALSE (shown[2].ticked);
    EXPECT_FALSE (shown[4].enabled);
    for (const auto& rate : shown[4].sub)
        EXPECT_FALSE (rate.ticked) << rate.text;
}

TEST_F (SettingsMenuTest, ResultsChangeTheProcessorAndTheSettingsAndReachTheReactions)
{
    auto settings = KnubPrefs::get();

    // VFX: switched, stored, reported.
    menu->apply (1);
    EXPECT_FALSE (processor->vfxEnabled.load());
    EXPECT_FALSE (settings->file->getBoolValue ("vfxEnabled", true));
    menu->apply (1);
    EXPECT_TRUE (processor->vfxEnabled.load());
    EXPECT_TRUE (settings->file->getBoolValue ("vfxEnabled", false));
    EXPECT_EQ (effectSwitches, (std::vector<bool> { false, true }));

    // Tooltips: the setting flips, and the owner hears of it.
    menu->apply (6);
    EXPECT_FALSE (settings->file->getBoolValue ("tooltips", true));
    menu->apply (6);
    EXPECT_TRUE (settings->file->getBoolValue ("tooltips", false));
    EXPECT_EQ (tooltipSwitches, 2);

    // Theme: handed to the owner, then stored by the name of the scheme it made active.
    const auto glacier = findColourScheme ("GLACIER");
    menu->apply (1000 + glacier);
    EXPECT_EQ (pickedSchemes, (std::vector<int> { glacier }));
    EXPECT_EQ (settings->file->getValue ("themeName"), "GLACIER");

    // Oversampling goes to the processor, not the settings file.
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    menu->apply (204);
    EXPECT_EQ (processor->oversamplingOrder.load(), 4);
    EXPECT_TRUE (items()[5].sub[4].ticked);
    EXPECT_FALSE (settings->file->containsKey ("osOrder"));

    // Rates: the row's rate, stored.
    for (const auto& [item, hz] : { std::pair { 402, 30 }, std::pair { 400, 0 }, std::pair { 407, 5 }, std::pair { 401, 60 } })
    {
        menu->apply (item);
        EXPECT_EQ (processor->vfxFrameHz.load(), hz) << item;
        EXPECT_EQ (settings->file->getIntValue ("vfxHz", -1), hz) << item;
    }
    EXPECT_EQ (closes, 10);

    // A dismissed menu or an unknown ID changes nothing; the owner still hears that it closed.
    for (int result : { 0, 2, 99, 205, 408 })
    {
        menu->apply (result);
        EXPECT_EQ (processor->vfxFrameHz.load(), 60) << result;
        EXPECT_EQ (processor->oversamplingOrder.load(), 4) << result;
        EXPECT_TRUE (processor->vfxEnabled.load()) << result;
    }
    EXPECT_EQ (pickedSchemes.size(), 1u);
    EXPECT_EQ (effectSwitches.size(), 2u);
    EXPECT_EQ (tooltipSwitches, 2);
    EXPECT_EQ (closes, 15);
}

TEST_F (SettingsMenuTest, ManySchemesKeepTheirItemsClearOfEveryOtherItem)
{
    // User theme files can add any number of schemes: 150 of them must not take the IDs of the
    // oversampling or animation rate items.
    for (int i = 0; colourSchemeCount() < 150; ++i)
    {
        auto extra = colourSchemeAt (0);
        extra.name = "many " + juce::String (i);
        addColourScheme (std::move (extra));
    }

    std::vector<int> ids;
    const std::function<void (const std::vector<MenuItemInfo>&)> collect = [&] (const std::vector<MenuItemInfo>& shown) {
        for (const auto& item : shown)
        {
            if (item.id != 0)
                ids.push_back (item.id);
            collect (item.sub);
        }
    };
    collect (items());
    auto sorted = ids;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (std::adjacent_find (sorted.begin(), sorted.end()), sorted.end()) << "an ID used twice";

    // The last scheme's item picks that scheme, and an oversampling item still reaches the processor.
    menu->apply (items()[1].sub.back().id);
    EXPECT_EQ (pickedSchemes, (std::vector<int> { colourSchemeCount() - 1 }));
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    menu->apply (items()[5].sub[2].id);
    EXPECT_EQ (processor->oversamplingOrder.load(), 2);
}

TEST_F (SettingsMenuTest, RowsFitTheirTextAsDrawnAndSubmenuRowsShowAnArrow)
{
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    // A target on the desktop, drawn with the menu's look-and-feel, as the editor's cog is.
    juce::Component target;
    target.setLookAndFeel (&lookAndFeel);
    target.setBounds (100, 100, 21, 21);
    target.addToDesktop (0);
    target.setVisible (true);

    const auto menuShown = menu->build();
    std::vector<std::pair<juce::PopupMenu, int>> shown { { menuShown, SettingsMenu::minimumWidth } };
    for (juce::PopupMenu::MenuItemIterator it (menuShown); it.next();)
        if (it.getItem().subMenu != nullptr)
            shown.push_back ({ *it.getItem().subMenu, 0 }); // a submenu opens with no minimum width

    const auto font = qfn::getUiFont (11.0f, true); // the rows are drawn in capitals in this font
    for (auto& [popup, minimumWidth] : shown)
    {
        // The menu makes its window and enters the modal state before showMenuAsync returns: the
        // window is read then, with no message in between, since a bare virtual display shared with
        // other test processes may take the menu's focus away, and so close it, at any message.
        auto& desktop = juce::Desktop::getInstance();
        const auto windowsBefore = desktop.getNumComponents();
        popup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (minimumWidth));
        juce::Component::SafePointer<juce::Component> window (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);

        std::vector<juce::PopupMenu::Item> rows;
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
            rows.push_back (it.getItem());
        ASSERT_EQ (window->getNumChildComponents(), (int) rows.size());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& item = rows[i];
            if (item.isSectionHeader)
                continue;
            auto& row = *window->getChildComponent ((int) i);

            // 25 units left of the text (marker), 15 right of it (arrow).
            const auto textWidth = (int) std::ceil (font.getStringWidthFloat (item.text.toUpperCase()));
            EXPECT_GE (row.getWidth(), textWidth + 40) << item.text;

            const auto image = row.createComponentSnapshot (row.getLocalBounds(), false);
            bool arrowInk = false;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = row.getWidth() - 14; x < row.getWidth() - 3; ++x)
                    arrowInk = arrowInk || image.getPixelAt (x, y).getBrightness() > 0.5f;
            EXPECT_EQ (arrowInk, item.subMenu != nullptr) << item.text;
        }

        juce::PopupMenu::dismissAllActiveMenus(); // if the display has not closed it already
        qfn::test::pumpMessagesUntil ([&] { return desktop.getNumComponents() == windowsBefore; });
    }
    target.setLookAndFeel (nullptr);
}

TEST_F (SettingsMenuTest, AResultAfterItsTargetWentIsDropped)
{
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    auto target = std::make_unique<juce::Component>();
    target->setBounds (100, 100, 21, 21);
    target->addToDesktop (0);
    target->setVisible (true);

    menu->showAt (*target);
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    target.reset(); // the menu loses its target and closes
    qfn::test::pumpMessagesFor (100);
    juce::PopupMenu::dismissAllActiveMenus();
    qfn::test::pumpMessagesFor (50);
    EXPECT_EQ (closes, 0);
}
} // namespace
