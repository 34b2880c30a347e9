#include <gtest/gtest.h>

#include "processor/GainAudioProcessor.h"
#include "support/ChildById.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/PresetBarChildren.h"
#include "support/SchemeLookAndFeel.h"
#include "support/TestEnvironment.h"
#include "ui/editor/HeaderSection.h"

#include <memory>

namespace
{
using qfn::BrandBadge;
using qfn::HeaderSection;
using qfn::PresetBrowser;
using qfn::SettingsCog;
using qfn::TextSlider;
using qfn::test::childOf;

/** The header section alone in a window of its own (700 x 33 units at scale 1), on a processor's
    parameters and preset library, with callbacks that count what reaches them. */
class HeaderSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";
        qfn::test::TestEnvironment::clearConfigFolder();
        processor = std::make_unique<GainAudioProcessor>();
    }

    void TearDown() override
    {
        input.reset();
        look.reset();
        header.reset();
        processor.reset();
        qfn::test::TestEnvironment::clearConfigFolder();
    }

    /** A section on the processor's tree, with its preset library or none, shown in a window. */
    HeaderSection& showHeader (bool withPresetLibrary = true)
    {
        input.reset();
        look.reset();
        header.reset();

        HeaderSection::Callbacks callbacks;
        callbacks.settingsClicked = [this] { ++cogClicks; };
        callbacks.badgeClicked = [this] { ++badgeClicks; };
        callbacks.isBypassed = [this] { return bypassed; };
        const auto presetValue = [this] (const juce::String& id, double fallback) { return id == "mix" ? presetMix : fallback; };

        header = std::make_unique<HeaderSection> (processor->parameters, withPresetLibrary ? processor->presetManager.get() : nullptr,
                                                  presetValue, std::move (callbacks));
        header->setBounds (0, 0, 700, 33);
        look = std::make_unique<qfn::test::SchemeLookAndFeel> (*header);
        input = std::make_unique<qfn::test::PeerInput> (*header);
        return *header;
    }

    template <typename Child>
    Child& child (const char* id) const
    {
        return childOf<Child> (*header, id);
    }

    float plain (const char* id) const
    {
        auto* parameter = processor->parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    void setPlain (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** A drag through the peer from the strip's centre, `up` pixels up (down when negative). */
    void dragStrip (TextSlider& strip, float up)
    {
        const auto from = input->centreOf (strip);
        input->pressAndDrag (from, from.translated (0.0f, -up));
        input->release (from.translated (0.0f, -up));
    }

    static void pauseBetweenClicks() { qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); }

    std::unique_ptr<GainAudioProcessor> processor;
    std::unique_ptr<HeaderSection> header;
    std::unique_ptr<qfn::test::SchemeLookAndFeel> look; // after the section: leaves it first
    std::unique_ptr<qfn::test::PeerInput> input;        // the window leaves the desktop first
    int cogClicks = 0, badgeClicks = 0;
    bool bypassed = false;
    double presetMix = 40.0; // what the loaded preset stores for "mix"
};

//==============================================================================
TEST_F (HeaderSectionTest, EachChildSitsAtItsRectangleAndTheBarIsAbsentWithoutAPresetLibrary)
{
    for (const auto withLibrary : { true, false })
    {
        auto& h = showHeader (withLibrary);
        EXPECT_EQ (child<SettingsCog> ("settingsCog").getBounds(), juce::Rectangle<int> (8, 4, 21, 21));
        EXPECT_EQ (child<BrandBadge> ("brandBadge").getBounds(), juce::Rectangle<int> (50, 4, 90, 21));
        EXPECT_EQ (child<TextSlider> ("drySlider").getBounds(), juce::Rectangle<int> (486, 4, 100, 21));
        EXPECT_EQ (child<TextSlider> ("mixSlider").getBounds(), juce::Rectangle<int> (592, 4, 100, 21));
        EXPECT_EQ (h.findChildWithID ("presetBar") != nullptr, withLibrary);
        if (withLibrary)
        {
            EXPECT_EQ (child<PresetBrowser> ("presetBar").getBounds(), juce::Rectangle<int> (222, 4, 256, 21));
        }
        EXPECT_EQ (&h.getBrandBadge(), &child<BrandBadge> ("brandBadge"));
        EXPECT_EQ (&h.getSettingsMenuTarget(), &child<SettingsCog> ("settingsCog"));

        // Without a library the rest works: the name refresh does nothing.
        h.refreshPresetName();
    }

    // Between the children the bar takes no clicks: they reach what lies under it.
    EXPECT_EQ (header->getComponentAt (juce::Point<int> (180, 14)), nullptr);
    EXPECT_EQ (header->getComponentAt (juce::Point<int> (18, 14)), &child<SettingsCog> ("settingsCog"));
}

TEST_F (HeaderSectionTest, TheCogAndTheBadgeReachTheirCallbacksAndTheCogShowsTheMenuState)
{
    auto& h = showHeader();
    input->click (input->centreOf (child<SettingsCog> ("settingsCog")));
    EXPECT_EQ (cogClicks, 1);
    EXPECT_EQ (badgeClicks, 0);

    h.setSettingsMenuOpen (true);
    EXPECT_TRUE (h.isSettingsMenuOpen());
    EXPECT_TRUE (child<SettingsCog> ("settingsCog").isMenuOpen());
    h.setSettingsMenuOpen (false);
    EXPECT_FALSE (child<SettingsCog> ("settingsCog").isMenuOpen());

    pauseBetweenClicks();
    auto& badge = child<BrandBadge> ("brandBadge");
    input->click (input->centreOf (badge));
    EXPECT_EQ (badgeClicks, 1);
    EXPECT_EQ (cogClicks, 1);

    // The badge asks the owner whether the plug-in is bypassed.
    EXPECT_FALSE (badge.isBypassed());
    bypassed = true;
    EXPECT_TRUE (badge.isBypassed());
}

TEST_F (HeaderSectionTest, TheDryAndMixStripsEditTheirOwnParametersAndResetToThePresetValue)
{
    showHeader();
    setPlain ("mix", 50.0f);
    setPlain ("dry_gain", 0.0f);

    auto& mix = child<TextSlider> ("mixSlider");
    auto& dry = child<TextSlider> ("drySlider");
    EXPECT_EQ (dry.getValueKind(), TextSlider::decibelKind);

    dragStrip (mix, 40.0f); // a quarter of the 160 px that cover the range
    EXPECT_GT (plain ("mix"), 50.0f);
    EXPECT_FLOAT_EQ (plain ("dry_gain"), 0.0f);

    const auto mixAfterDrag = plain ("mix");
    pauseBetweenClicks();
    dragStrip (dry, -40.0f);
    EXPECT_LT (plain ("dry_gain"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("mix"), mixAfterDrag);

    // The strips show a value changed elsewhere only when refreshed.
    setPlain ("mix", 10.0f);
    const auto shownBefore = mix.getValueText();
    header->refreshStrips();
    EXPECT_NE (mix.getValueText(), shownBefore);

    // A double click beside the value resets MIX to the preset's value.
    pauseBetweenClicks();
    input->doubleClick (input->at (mix, { mix.getValueArea().getX() - 1.0f, 10.0f }));
    EXPECT_FLOAT_EQ (plain ("mix"), (float) presetMix);
}

TEST_F (HeaderSectionTest, ThePresetBarsArrowsLoadPresetsAndTheNameShowsAfterARefresh)
{
    auto& h = showHeader();
    auto& manager = *processor->presetManager;
    const auto count = (int) manager.getEntries().size();
    ASSERT_GE (count, 2);
    auto& bar = child<PresetBrowser> ("presetBar");

    const auto before = manager.getCurrentIndex();
    input->click (input->centreOf (qfn::test::barButton (bar, "nextButton")));
    const auto afterNext = manager.getCurrentIndex();
    EXPECT_EQ (afterNext, before < 0 ? 0 : (before + 1) % count);

    h.refreshPresetName();
    EXPECT_EQ (qfn::test::pillOf (bar).getShownText(), manager.currentPresetName() + (manager.isModified() ? "*" : ""));

    pauseBetweenClicks();
    input->click (input->centreOf (qfn::test::barButton (bar, "previousButton")));
    EXPECT_EQ (manager.getCurrentIndex(), (afterNext + count - 1) % count);
}
} // namespace
