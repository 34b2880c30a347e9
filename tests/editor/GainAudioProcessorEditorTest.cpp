#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/Display.h"
#include "support/EditorFixture.h"
#include "support/GestureLog.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/PresetBarChildren.h"
#include "support/ScopedDecimalComma.h"
#include "support/TestEnvironment.h"
#include "ui/controls/AdvancedPanelKnobs.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/GainAudioProcessorEditor.h"

#include <algorithm>
#include <functional>

using qfn::KnubPrefs;
using qfn::PresetManager;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::findColourScheme;
using qfn::isLightScheme;

namespace
{
using qfn::AdvancedPanel;
using qfn::AdvancedToggle;
using qfn::BrandBadge;
using qfn::CornerResizeGrip;
using qfn::KnubKnob;
using qfn::KnubLnF;
using qfn::LevelMeter;
using qfn::MeterReadout;
using qfn::PresetBrowser;
using qfn::SettingsCog;
using qfn::SoftClipBadge;
using qfn::SyncBadge;
using qfn::TextSlider;
using qfn::GlassPane;
using qfn::HeaderSection;
using qfn::ScreenGlass;
using qfn::getUiFont;
using qfn::test::childOf;
using qfn::test::pillOf;
using qfn::test::knobOf;

using Editor = GainAudioProcessorEditor;
namespace ids = qfn::ids;

/** The shared editor fixture, but with editors that keep their own frame timer running, as in a
    host: these tests drive the editor through the message loop rather than frame by frame. */
class EditorTest : public qfn::test::EditorFixture
{
protected:
    GainAudioProcessor& makeProcessor()
    {
        processor = std::make_unique<GainAudioProcessor>();
        return *processor;
    }

    Editor& makeEditor()
    {
        if (processor == nullptr)
            makeProcessor();
        editor = std::make_unique<Editor> (*processor);
        return *editor;
    }

    /** The macro at full with a loud output, frame after frame until sparks fly. */
    void throwSparks()
    {
        editor->stopTimer();
        setMacro (127.0f);
        processor->outputLevel = 1.0f;
        editor->advanceFrame (now); // the frame clock starts here
        for (int i = 0; i < 50 && macroDisplay().getParticles().getStreaks().empty(); ++i)
            tick();
        ASSERT_FALSE (macroDisplay().getParticles().getStreaks().empty());
    }
};

//==============================================================================
TEST_F (EditorTest, EveryChildExistsAndEachKnobIsBoundToItsParameter)
{
    auto& e = makeEditor();

    // The editor's own knobs, one per row of the main row's table; those inside the advanced panel
    // are the panel's (AdvancedPanelTest).
    for (const auto& row : qfn::editor::mainRowKnobs)
    {
        const auto& definition = row.knob;
        SCOPED_TRACE (definition.parameterId);
        auto* knob = dynamic_cast<KnubKnob*> (e.findChildWithID (definition.parameterId));
        ASSERT_NE (knob, nullptr);
        ASSERT_NE (knob->getParameter(), nullptr);
        EXPECT_EQ (knob->getParameter()->getParameterID(), definition.parameterId);
        EXPECT_TRUE (knob->isAttached());
        EXPECT_EQ (knob->getParentComponent(), &e);
        EXPECT_EQ (knob->getLabel(), definition.label);
        EXPECT_EQ (knob->getUnit(), definition.unit);
        EXPECT_EQ (knob->getTooltip(), juce::String (definition.label) + " - " + definition.tooltip);
        EXPECT_EQ (knob->isVisible(), row.shown);
        EXPECT_EQ (knob->getBehaviour().bipolar, definition.behaviour.bipolar);
        EXPECT_EQ (knob->getBehaviour().detentRadius, definition.behaviour.detentRadius);
        EXPECT_EQ ((bool) knob->textFromValue, definition.text != nullptr);
        ASSERT_TRUE ((bool) knob->defaultValueProvider);
    }

    // The soft-clip badge follows its parameter.
    auto& softClip = childOf<SoftClipBadge> (e, "softClipBadge");
    setPlain ("softClip", 1.0f);
    EXPECT_TRUE (softClip.getToggleState());
    setPlain ("softClip", 0.0f);
    EXPECT_FALSE (softClip.getToggleState());
    EXPECT_NE (header().findChildWithID ("presetBar"), nullptr); // the processor has a preset library
    EXPECT_NE (e.findChildWithID ("advancedPanel"), nullptr);
    EXPECT_EQ (childOf<MeterReadout> (e, "inputReadout").getMeter(), &childOf<LevelMeter> (e, "inputMeter"));
    EXPECT_EQ (childOf<MeterReadout> (e, "outputReadout").getMeter(), &childOf<LevelMeter> (e, "outputMeter"));
    EXPECT_EQ (childOf<AdvancedPanel> (e, "advancedPanel").getCurve().getScopeRing(), &processor->scopeRing);
    EXPECT_TRUE (macroDisplay().isVisible());
    EXPECT_EQ (e.getIndexOfChildComponent (&macroDisplay()), 0); // every other child lies in front of it
    // The overlay lies in front of every child but the always-on-top ones (the tooltip window).
    for (int i = e.getIndexOfChildComponent (&bypassOverlay()) + 1; i < e.getNumChildComponents(); ++i)
        EXPECT_TRUE (e.getChildComponent (i)->isAlwaysOnTop()) << e.getChildComponent (i)->getName();
    for (auto* displayChild : macroDisplay().getChildren())
    {
        if (dynamic_cast<juce::Slider*> (displayChild) != nullptr)
        {
            EXPECT_FALSE (displayChild->isVisible()); // the slider carrying "knub" is never shown
        }
    }
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_NE (dynamic_cast<KnubLnF*> (&e.getLookAndFeel()), nullptr);
    // The four filter knobs are there, bound and laid out, but never shown.
    for (const auto* id : { ids::inHp, ids::inLp, ids::outHp, ids::outLp })
        EXPECT_FALSE (childOf<KnubKnob> (e, id).isVisible()) << id;
}

TEST_F (EditorTest, TheMacroSliderFollowsKnubAndEachChangeIsOneCompleteGesture)
{
    makeEditor();
    setPlain ("knub", 80.0f);
    EXPECT_DOUBLE_EQ (macroDisplay().getMacroValue(), 80.0);

    qfn::test::GestureLog log (*processor->parameters.getParameter ("knub"));
    macroDisplay().setMacroValue (20.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (plain ("knub"), 20.0f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
}

TEST_F (EditorTest, CreatingAndDeletingEditorsRestoresThePresetHooks)
{
    auto& p = makeProcessor();
    ASSERT_NE (p.presetManager, nullptr);
    ASSERT_GE (p.presetManager->getEntries().size(), 2u);

    for (int round = 0; round < 3; ++round)
    {
        makeEditor();
        EXPECT_TRUE ((bool) p.presetManager->onChanged);
        editor.reset();
        EXPECT_FALSE ((bool) p.presetManager->onChanged) << round;
    }

    // With no editor left a load runs only the processor's hooks, and calls nothing of an editor.
    p.presetManager->selectPreset (1);
    EXPECT_EQ (p.presetManager->getCurrentIndex(), 1);
    setPlain ("buzz", 3.0f); // marks the preset modified: the change callback is empty
    qfn::test::pumpMessagesFor (50);
}

//==============================================================================
// Layout and scaling

struct ChildRect
{
    const char* what;
    std::function<juce::Component* (Editor&)> child;
    juce::Rectangle<int> logical;
};

std::vector<ChildRect> layoutTable()
{
    const auto knob = [] (const char* id) { return [id] (Editor& e) -> juce::Component* { return &childOf<KnubKnob> (e, id); }; };
    return {
        { "header", [] (Editor& e) -> juce::Component* { return &childOf<HeaderSection> (e, "header"); }, { 0, 0, 700, 33 } },
        { "soft clip", [] (Editor& e) -> juce::Component* { return &childOf<SoftClipBadge> (e, "softClipBadge"); }, { 7, 39, 24, 24 } },
        { "FUZZ", knob (ids::buzz), { 14, 138, 140, 126 } },
        { "WIDE", knob (ids::wdWide), { 547, 138, 140, 126 } },
        { "macro display", [] (Editor& e) -> juce::Component* { return e.findChildWithID ("macroDisplay"); },
          qfn::editor::layout::display },
        { "in meter", [] (Editor& e) -> juce::Component* { return &childOf<LevelMeter> (e, "inputMeter"); }, { 181, 52, 21, 228 } },
        { "out meter", [] (Editor& e) -> juce::Component* { return &childOf<LevelMeter> (e, "outputMeter"); }, { 496, 52, 21, 228 } },
        { "in readout", [] (Editor& e) -> juce::Component* { return &childOf<MeterReadout> (e, "inputReadout"); }, { 171, 281, 40, 14 } },
        { "out readout", [] (Editor& e) -> juce::Component* { return &childOf<MeterReadout> (e, "outputReadout"); }, { 486, 281, 40, 14 } },
        { "IN", knob (ids::inGain), { 170, 299, 42, 48 } },
        { "OUT", knob (ids::outGain), { 485, 299, 42, 48 } },
        { "toggle", [] (Editor& e) -> juce::Component* { return &childOf<AdvancedToggle> (e, "advancedToggle"); }, { 291, 332, 116, 18 } },
        { "advanced panel", [] (Editor& e) -> juce::Component* { return &childOf<AdvancedPanel> (e, "advancedPanel"); }, { 0, 358, 700, 325 } },
        { "IN HP", knob (ids::inHp), { 204, 108, 64, 65 } },
        { "IN LP", knob (ids::inLp), { 204, 234, 64, 65 } },
        { "OUT HP", knob (ids::outHp), { 380, 108, 64, 65 } },
        { "OUT LP", knob (ids::outLp), { 380, 234, 64, 65 } },
    };
}

TEST_F (EditorTest, ChildrenSitAtTheirLogicalRectanglesScaledByTheEditorScale)
{
    setting (qfn::settingsKeys::advancedOpen, true);
    for (float scale : { 1.0f, 2.0f })
    {
        setting (qfn::settingsKeys::editorScale, (double) scale);
        auto& e = makeEditor();
        ASSERT_FLOAT_EQ (e.getEditorScale(), scale);
        EXPECT_EQ (e.getWidth(), juce::roundToInt (700 * scale));
        EXPECT_EQ (e.getHeight(), juce::roundToInt (683 * scale));

        for (const auto& row : layoutTable())
        {
            auto* child = row.child (e);
            ASSERT_NE (child, nullptr) << row.what;
            EXPECT_EQ (child->getBounds(), row.logical) << row.what << " at scale " << scale;
            EXPECT_EQ (child->getBoundsInParent(), (row.logical.toFloat() * scale).getSmallestIntegerContainer())
                << row.what << " at scale " << scale;
        }

        // The knob geometry travels with the rectangle.
        EXPECT_FLOAT_EQ (childOf<KnubKnob> (e, ids::buzz).getGeometry().radius, 51.0f);
        EXPECT_FLOAT_EQ (childOf<KnubKnob> (e, ids::buzz).getGeometry().labelY, 105.2595f);
        EXPECT_FLOAT_EQ (childOf<KnubKnob> (e, ids::wdWide).getGeometry().labelHeight, 20.0f);
        EXPECT_FLOAT_EQ (childOf<KnubKnob> (e, ids::inGain).getGeometry().labelFontHeight, 11.0f);
        EXPECT_FLOAT_EQ (childOf<KnubKnob> (e, ids::outLp).getGeometry().radius, 22.0f);

        // The grip is physical: 14 px per unit of scale, at least 12, in the bottom-right corner.
        const auto grip = juce::roundToInt (14.0f * scale);
        EXPECT_EQ (childOf<CornerResizeGrip> (e, "resizeGrip").getBounds(), juce::Rectangle<int> (e.getWidth() - grip, e.getHeight() - grip, grip, grip));
        EXPECT_TRUE (childOf<CornerResizeGrip> (e, "resizeGrip").getTransform().isIdentity());
        editor.reset();
    }
}

TEST_F (EditorTest, ClosedPanelHidesItsControlsAndShortensTheWindow)
{
    setting (qfn::settingsKeys::advancedOpen, false);
    auto& e = makeEditor();
    EXPECT_EQ (e.getWidth(), 700);
    EXPECT_EQ (e.getHeight(), 358);
    EXPECT_FALSE (childOf<AdvancedToggle> (e, "advancedToggle").isOpen());

    // The panel hides everything inside it.
    EXPECT_FALSE (childOf<AdvancedPanel> (e, "advancedPanel").isVisible());
    for (const auto* id : { ids::buzz, ids::wdWide, ids::inGain, ids::outGain })
        EXPECT_TRUE (childOf<KnubKnob> (e, id).isVisible()) << id;

    // Limits for the closed height: 0.7 x 358 .. 2.5 x 358, rounded as the sizes are, ratio 700 : 358.
    auto* limits = e.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 490);
    EXPECT_EQ (limits->getMaximumWidth(), 1750);
    EXPECT_EQ (limits->getMinimumHeight(), 251);
    EXPECT_EQ (limits->getMaximumHeight(), 895);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 700.0 / 358.0);

    // Opening starts the animation: loose limits, no ratio, the panel shown for the way down.
    clickOnScreen (childOf<AdvancedToggle> (e, "advancedToggle"));
    EXPECT_TRUE (childOf<AdvancedToggle> (e, "advancedToggle").isOpen());
    EXPECT_TRUE (childOf<AdvancedPanel> (e, "advancedPanel").isVisible());
    EXPECT_EQ (limits->getMinimumHeight(), 251);  // closed at 0.7
    EXPECT_EQ (limits->getMaximumHeight(), 1708); // open at 2.5
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 0.0);
    EXPECT_TRUE (KnubPrefs::get()->file->getBoolValue (qfn::settingsKeys::advancedOpen, false));
}

TEST_F (EditorTest, StoredScaleIsClampedAndOpenPanelHeightRoundsTiesToEven)
{
    struct Case
    {
        double stored;
        bool open;
        float scale;
        int width, height;
    };
    for (const auto& c : { Case { 3.0, false, 2.5f, 1750, 895 }, Case { 0.1, false, 0.7f, 490, 251 },
                           Case { 1.5, true, 1.5f, 1050, 1024 }, Case { 1.0, true, 1.0f, 700, 683 } })
    {
        setting (qfn::settingsKeys::editorScale, c.stored);
        setting (qfn::settingsKeys::advancedOpen, c.open);
        auto& e = makeEditor();
        EXPECT_FLOAT_EQ (e.getEditorScale(), c.scale) << c.stored;
        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.height) << c.stored;
        editor.reset();
    }
}

TEST_F (EditorTest, AStoredScaleThatIsNotAFiniteNumberGivesTheDefaultScale)
{
    for (const char* stored : { "nan", "NaN", "inf", "-inf", "1e999", "abc", "" })
    {
        setting (qfn::settingsKeys::editorScale, stored);
        setting (qfn::settingsKeys::advancedOpen, true);
        auto& e = makeEditor();
        EXPECT_FLOAT_EQ (e.getEditorScale(), 1.0f) << stored;
        EXPECT_EQ (e.getWidth(), 700) << stored;
        EXPECT_EQ (e.getHeight(), 683) << stored;
        editor.reset();
    }
}

TEST_F (EditorTest, HostWidthSetsTheScaleWithinItsLimits)
{
    setting (qfn::settingsKeys::advancedOpen, false);
    auto& e = makeEditor();
    for (const auto& [width, scale] : { std::pair { 350, 0.7f }, std::pair { 2000, 2.5f }, std::pair { 1400, 2.0f } })
    {
        e.setSize (width, 358);
        EXPECT_FLOAT_EQ (e.getEditorScale(), scale) << width;
        EXPECT_EQ (childOf<KnubKnob> (e, ids::buzz).getTransform(), juce::AffineTransform::scale (scale)) << width;
    }
    e.setSize (700, 358);
    e.setEditorScale (0.7f);
    EXPECT_EQ (childOf<CornerResizeGrip> (e, "resizeGrip").getWidth(), 12);
    e.setEditorScale (2.5f);
    EXPECT_EQ (childOf<CornerResizeGrip> (e, "resizeGrip").getWidth(), 35);
}

TEST_F (EditorTest, GripDragScalesTheWindowAndStoresTheScale)
{
    setting (qfn::settingsKeys::advancedOpen, false);
    auto& e = makeEditor();
    ASSERT_EQ (childOf<CornerResizeGrip> (e, "resizeGrip").getTargetHeight(), 358);

    childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (716);
    EXPECT_FLOAT_EQ (e.getEditorScale(), 2.0f);
    EXPECT_EQ (e.getBounds().getWidth(), 1400);
    EXPECT_DOUBLE_EQ (KnubPrefs::get()->file->getDoubleValue (qfn::settingsKeys::editorScale, 0.0), 2.0);

    // A drag that changes the scale by less than 0.0005 leaves the size but stores the scale.
    KnubPrefs::get()->file->removeValue (qfn::settingsKeys::editorScale);
    childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (716);
    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_DOUBLE_EQ (KnubPrefs::get()->file->getDoubleValue (qfn::settingsKeys::editorScale, 0.0), 2.0);

    childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (10000);
    EXPECT_FLOAT_EQ (e.getEditorScale(), 2.5f);
    childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (10);
    EXPECT_FLOAT_EQ (e.getEditorScale(), 0.7f);
}

/** The window around an editor, as a host or the standalone program keeps it: whenever the editor
    sizes itself, the window lets the editor's own constrainer check the size (the width leading, at
    most `widestWindow`) and gives the editor the size it settles on, from inside the editor's
    setSize. */
class HostWindow : private juce::ComponentListener
{
public:
    HostWindow (juce::AudioProcessorEditor& e, int widestWindow) : editor (e), widest (widestWindow)
    {
        editor.addComponentListener (this);
        fit();
    }

    ~HostWindow() override { editor.removeComponentListener (this); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fit();
    }

    void fit()
    {
        auto bounds = editor.getBounds();
        bounds.setWidth (std::min (bounds.getWidth(), widest));
        if (auto* limits = editor.getConstrainer())
            limits->checkBounds (bounds, editor.getBounds(), { 0, 0, 10000, 10000 }, false, false, false, true);
        if (bounds != editor.getBounds())
            editor.setBounds (bounds);
    }

    juce::AudioProcessorEditor& editor;
    int widest;
};

TEST_F (EditorTest, TheWindowGetsTheSizeItsScaleGivesAndTheLayoutFollowsTheSizeItGot)
{
    setting (qfn::settingsKeys::editorScale, 2.5);
    setting (qfn::settingsKeys::advancedOpen, true);
    auto& e = makeEditor();
    e.stopTimer();

    // The layout's scale and the window's size agree: the grip sits in the corner, every child is
    // scaled by the factor the width gives.
    const auto expectConsistent = [&e] (int width, int height, const char* when) {
        EXPECT_EQ (e.getWidth(), width) << when;
        EXPECT_EQ (e.getHeight(), height) << when;
        EXPECT_EQ (juce::roundToInt (700.0f * e.getEditorScale()), e.getWidth()) << when;
        EXPECT_EQ (childOf<KnubKnob> (e, ids::buzz).getTransform(), juce::AffineTransform::scale (e.getEditorScale())) << when;
        EXPECT_EQ (childOf<AdvancedPanel> (e, "advancedPanel").getTransform(), juce::AffineTransform::scale (e.getEditorScale())) << when;
        EXPECT_EQ (childOf<CornerResizeGrip> (e, "resizeGrip").getBottom(), e.getHeight()) << when;
    };

    // 683 x 2.5 = 1707.5, which the size rounds to 1708: the limits must allow it.
    {
        const HostWindow window (e, 10000);
        expectConsistent (1750, 1708, "opened at 2.5");
        EXPECT_GE (e.getConstrainer()->getMaximumHeight(), 1708);

        childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (683);
        expectConsistent (700, 683, "grip to 1.0");
        childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (1708);
        expectConsistent (1750, 1708, "grip to 2.5");

        // Closing and opening the panel at 2.5 ends where it began.
        now = 1000.0;
        e.restartFrameClock (now);
        for (int i = 0; i < 2; ++i)
        {
            clickOnScreen (childOf<AdvancedToggle> (e, "advancedToggle"));
            EXPECT_GE (e.getConstrainer()->getMaximumHeight(), 1708);
            for (int frame = 0; frame < 30; ++frame)
                tick();
            ASSERT_NE (e.getConstrainer()->getFixedAspectRatio(), 0.0); // the slide has ended
        }
        expectConsistent (1750, 1708, "panel closed and opened at 2.5");
    }

    // A window that cannot be as wide as asked: the layout takes the scale of the width it got.
    {
        const HostWindow window (e, 1400);
        expectConsistent (1400, 1366, "held to 1400 wide");
        childOf<CornerResizeGrip> (e, "resizeGrip").setTargetHeight (1708);
        expectConsistent (1400, 1366, "grip to 2.5, held to 1400 wide");
    }
}

TEST_F (EditorTest, KnobRepaintAreaFollowsTheLogoWithTheBypassFade)
{
    auto& e = makeEditor();
    e.setEditorScale (1.0f);
    EXPECT_EQ (e.knobRepaintArea(), juce::Rectangle<int> (269, 112, 161, 160)); // 349.5 +- 80, 192 +- 80

    e.getBypassAnimation().showStill (1.0f, { 100.0f, 100.0f }, 0, false);
    EXPECT_EQ (e.knobRepaintArea(), juce::Rectangle<int> (-52, -52, 304, 304)); // 80 x 1.9 around the logo

    e.setEditorScale (2.0f);
    EXPECT_EQ (e.knobRepaintArea(), juce::Rectangle<int> (-104, -104, 608, 608));
}

//==============================================================================
// Theme

TEST_F (EditorTest, ThemeReachesTheProcessorTheLookAndFeelAndEveryChild)
{
    auto& e = makeEditor();
    const auto heat = findColourScheme ("HEAT");
    ASSERT_GE (heat, 0);

    e.applyTheme (heat);
    const auto* s = &colourSchemeAt (heat);
    EXPECT_EQ (processor->colourSchemeIndex.load(), heat);
    EXPECT_EQ (&KnubLnF::schemeFor (e), s);
    for (int slot = 0; slot < Editor::numKnobs; ++slot)
        EXPECT_EQ (&KnubLnF::schemeFor (knobOf (e, slot)), s) << slot;
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<PresetBrowser> (header(), "presetBar")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (pillOf (childOf<PresetBrowser> (header(), "presetBar"))), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<SoftClipBadge> (e, "softClipBadge")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<SettingsCog> (header(), "settingsCog")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<BrandBadge> (header(), "brandBadge")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<CornerResizeGrip> (e, "resizeGrip")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<LevelMeter> (e, "inputMeter")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<MeterReadout> (e, "outputReadout")), s);
    auto& panel = childOf<AdvancedPanel> (e, "advancedPanel");
    for (const auto* id : { "erosionPad", "syncBadge", "glass" })
        EXPECT_EQ (&KnubLnF::schemeFor (childOf<juce::Component> (panel, id)), s) << id;
    for (const auto& row : qfn::panel::panelKnobs)
        EXPECT_EQ (&KnubLnF::schemeFor (childOf<KnubKnob> (panel, row.knob.parameterId)), s) << row.knob.parameterId;
    EXPECT_EQ (childOf<AdvancedPanel> (e, "advancedPanel").getScheme(), s);
    EXPECT_EQ (childOf<AdvancedPanel> (e, "advancedPanel").getCurve().getScheme(), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<AdvancedToggle> (e, "advancedToggle")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<TextSlider> (header(), "mixSlider")), s);
    EXPECT_EQ (&KnubLnF::schemeFor (childOf<TextSlider> (header(), "drySlider")), s);

    // The accents come with the scheme: HEAT's fixed DISPERSER colour, its derived TRANSIENT one.
    EXPECT_EQ (childOf<AdvancedPanel> (e, "advancedPanel").getTileAccent (0), juce::Colour (0xFFD2AE7A));
    EXPECT_EQ (childOf<AdvancedPanel> (e, "advancedPanel").getTileAccent (2), s->accent (qfn::AccentRole::transientTile));

    e.applyTheme (1000); // clamped into the registry
    EXPECT_EQ (processor->colourSchemeIndex.load(), colourSchemeCount() - 1);
    e.applyTheme (-3);
    EXPECT_EQ (processor->colourSchemeIndex.load(), 0);
}

//==============================================================================
// Settings menu: its items and results are tested on the menu alone (SettingsMenuTest); here only
// that the cog opens it and what a choice changes in the editor.

TEST_F (EditorTest, TheCogOpensTheSettingsMenuAndAClosedEditorIgnoresItsResult)
{
    auto& e = showEditor();
    auto& cog = childOf<SettingsCog> (header(), "settingsCog");

    clickOnScreen (cog);
    EXPECT_TRUE (cog.isMenuOpen());
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()); // as a click outside: result 0
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&cog] { return ! cog.isMenuOpen(); }));

    // Deleting the editor with the menu open dismisses the menu; its handler finds no editor.
    clickOnScreen (cog);
    qfn::test::pumpMessagesFor (50);
    input.reset();
    editor.reset();
    qfn::test::pumpMessagesFor (100);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    juce::ignoreUnused (e);
}

TEST_F (EditorTest, SettingsMenuChoicesReachTheEditor)
{
    auto& e = showEditor();
    auto& cog = childOf<SettingsCog> (header(), "settingsCog");

    // Picks row `index` of the menu the cog opens, each click as the window system delivers it
    // (the framework's menu takes no pick in the first 250 ms after it opened).
    const auto pick = [&] (int index) {
        qfn::test::clickAsWindowSystem (cog);
        juce::Component::SafePointer<juce::Component> window (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        ASSERT_GT (window->getNumChildComponents(), index);
        qfn::test::pumpMessagesFor (300);
        ASSERT_NE (window, nullptr) << "the menu closed before the pick";
        qfn::test::clickAsWindowSystem (*window->getChildComponent (index));
        EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&cog] { return ! cog.isMenuOpen(); }));
    };

    // "Enable VFX" off: the sparks in flight go.
    throwSparks();
    pick (2);
    EXPECT_FALSE (processor->vfxEnabled.load());
    EXPECT_TRUE (macroDisplay().getParticles().getStreaks().empty());

    // "Show tooltips" off: the tooltip window goes at once.
    ASSERT_NE (e.findChildWithID ("tooltip"), nullptr);
    pick (3);
    EXPECT_EQ (e.findChildWithID ("tooltip"), nullptr);
}

//==============================================================================
// Presets: glides and reset values

/** The glides move by the test's time only: the platform clock stands still until the test advances
    it, and a frame is what the editor's timer runs, on that clock. */
class EditorGlideTest : public EditorTest
{
protected:
    /** Moves the clock by `ms` and runs one frame. */
    void frameAfter (double ms)
    {
        clock.advanceMs (ms);
        editor->timerCallback();
    }

    /** Runs the 180 ms of a glide in ten frames, each followed by the messages it posted. */
    void glideToTheEnd()
    {
        for (int frame = 0; frame < 10; ++frame)
        {
            frameAfter (18.0);
            qfn::test::pumpMessagesFor (0);
        }
    }

    void expectValues (const std::map<juce::String, float>& values, const char* when) const
    {
        for (const auto& [id, value] : values)
            EXPECT_NEAR (plain (id), value, 1.0e-4f) << id << " " << when;
    }

    qfn::test::ManualClock clock;
};

/** Two saved presets that differ in five parameters. */
class EditorPresetTest : public EditorGlideTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped())
            return;
        auto& p = makeProcessor();
        manager = p.presetManager.get();
        ASSERT_NE (manager, nullptr);

        for (const auto& [id, value] : presetA)
            setPlain (id, value);
        ASSERT_TRUE (manager->savePreset ("Glide A"));
        for (const auto& [id, value] : presetB)
            setPlain (id, value);
        ASSERT_TRUE (manager->savePreset ("Glide B"));
        indexA = manager->presetNames().indexOf ("Glide A");
        indexB = manager->presetNames().indexOf ("Glide B");
        ASSERT_GE (indexA, 0);
        ASSERT_GE (indexB, 0);
    }

    const std::map<juce::String, float> presetA { { "buzz", 10.0f }, { "mix", 50.0f }, { "wd_wide", 20.0f },
                                                  { "tight", 30.0f }, { "in_gain", -6.0f } };
    const std::map<juce::String, float> presetB { { "buzz", 100.0f }, { "mix", 20.0f }, { "wd_wide", 90.0f },
                                                  { "tight", 80.0f }, { "in_gain", 6.0f } };
    PresetManager* manager = nullptr;
    int indexA = -1, indexB = -1;
};

TEST_F (EditorPresetTest, LoadingAPresetGlidesEveryChangedParameterOver180Ms)
{
    makeEditor();
    manager->selectPreset (indexA);
    expectValues (presetB, "at the load"); // the glides begin where the old preset left off

    // A cubic ease-out over 180 ms, 1 - (1 - t)^3 of the way, each value on its parameter's steps
    // (whole percents for FUZZ, WIDE and TIGHT; tenths for MIX and INPUT).
    frameAfter (20.0);
    expectValues ({ { "buzz", 73.0f }, { "mix", 28.9f }, { "wd_wide", 69.0f }, { "tight", 65.0f }, { "in_gain", 2.4f } },
                  "after 20 ms");
    frameAfter (90.0);
    expectValues ({ { "buzz", 15.0f }, { "mix", 48.2f }, { "wd_wide", 24.0f }, { "tight", 33.0f }, { "in_gain", -5.3f } },
                  "after 110 ms");

    frameAfter (70.0);
    expectValues (presetA, "after 180 ms");
    EXPECT_EQ (manager->getCurrentIndex(), indexA);

    // Ended: the next frames write nothing, so a change made now stays.
    setPlain ("buzz", 50.0f);
    frameAfter (18.0);
    EXPECT_FLOAT_EQ (plain ("buzz"), 50.0f);
}

TEST_F (EditorPresetTest, LoadingAgainWhileGlidingRestartsFromTheValuesReached)
{
    makeEditor();
    manager->selectPreset (indexA);
    frameAfter (20.0);
    const std::map<juce::String, float> reached { { "buzz", 73.0f }, { "mix", 28.9f }, { "wd_wide", 69.0f },
                                                  { "tight", 65.0f }, { "in_gain", 2.4f } };
    expectValues (reached, "after 20 ms");

    manager->selectPreset (indexB);
    expectValues (reached, "at the second load"); // not preset A's values

    // The new glides run their full 180 ms from the second load, from the values reached.
    const auto expectEasedFromReached = [&] (double msSinceLoad, const char* when) {
        const auto t = msSinceLoad / 180.0;
        const auto eased = 1.0 - std::pow (1.0 - t, 3.0);
        for (const auto& [id, from] : reached)
        {
            const auto& range = processor->parameters.getParameter (id)->getNormalisableRange();
            EXPECT_NEAR (plain (id), from + (presetB.at (id) - from) * eased, 0.5 * range.interval + 1.0e-4) << id << " " << when;
        }
    };
    frameAfter (20.0);
    expectEasedFromReached (20.0, "20 ms after the second load");
    frameAfter (90.0);
    expectEasedFromReached (110.0, "110 ms after the second load");
    frameAfter (70.0);
    expectValues (presetB, "at the end");
}

TEST_F (EditorPresetTest, ResetValuesComeFromTheLoadedPresetElseTheDefault)
{
    auto& e = makeEditor();
    manager->selectPreset (indexA);
    EXPECT_DOUBLE_EQ (e.presetValueFor ("mix", -1.0), 50.0);
    EXPECT_DOUBLE_EQ (e.presetValueFor ("in_gain", -1.0), -6.0);
    EXPECT_DOUBLE_EQ (e.presetValueFor ("no_such_id", -1.0), -1.0);
    EXPECT_DOUBLE_EQ (e.presetValueFor ("MIX", -1.0), -1.0); // IDs compare case-sensitively

    // A preset file without "mix": the preset holds MIX's own default, and MIX resets to it.
    const auto noMix = PresetManager::presetsDirectory().getChildFile ("No Mix.xml");
    ASSERT_TRUE (noMix.replaceWithText (R"(<Parameters><PARAM id="in_gain" value="-3"/></Parameters>)"));
    manager->rescanPresets();
    ASSERT_TRUE (manager->selectPresetByName ("No Mix"));
    const auto* mix = processor->parameters.getParameter ("mix");
    EXPECT_DOUBLE_EQ (e.presetValueFor ("mix", -1.0), mix->convertFrom0to1 (mix->getDefaultValue()));
    EXPECT_DOUBLE_EQ (e.presetValueFor ("in_gain", -1.0), -3.0);

    // No preset selected (its file was deleted since): the caller's fallback.
    ASSERT_TRUE (noMix.deleteFile());
    manager->rescanPresets();
    ASSERT_EQ (manager->getCurrentIndex(), -1);
    EXPECT_DOUBLE_EQ (e.presetValueFor ("in_gain", 1.5), 1.5);
}

TEST_F (EditorPresetTest, APresetLoadWithTheEditorOpenIsNotMarkedModified)
{
    // The tree takes the parameter values on its own timer: a glide's values reaching it mark the
    // preset modified, and the editor's frames take the mark back once the tree holds every glide's
    // final value. The clock stands still while the messages run, so the editor's give-up deadline
    // never passes: only the tree's catching up can end these waits.
    makeEditor();
    const auto& tree = processor->parameters.state;
    const auto treeHolds = [&tree] (const juce::String& id, float value)
    { return (float) tree.getChildWithProperty ("id", id).getProperty ("value") == value; };
    const auto treeHoldsAll = [&treeHolds] (const std::map<juce::String, float>& values)
    { return std::all_of (values.begin(), values.end(), [&treeHolds] (const auto& entry) { return treeHolds (entry.first, entry.second); }); };

    manager->selectPreset (indexA);
    frameAfter (90.0);
    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([this] { return manager->isModified(); })) << "no glide value reached the tree";
    frameAfter (90.0);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return ! manager->isModified(); }));
    EXPECT_TRUE (treeHoldsAll (presetA));
    EXPECT_FALSE (pillOf (childOf<PresetBrowser> (header(), "presetBar")).getShownText().endsWith ("*"));

    // A real edit while the glides run keeps the mark, also once the tree has caught up and a
    // frame has looked again.
    manager->selectPreset (indexB);
    frameAfter (90.0);
    setPlain ("dry_gain", 3.0f);
    frameAfter (90.0);
    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([&] { return treeHoldsAll (presetB) && treeHolds ("dry_gain", 3.0f); }));
    frameAfter (0.0);
    EXPECT_TRUE (manager->isModified());
    EXPECT_TRUE (pillOf (childOf<PresetBrowser> (header(), "presetBar")).getShownText().endsWith ("*"));
}

/** Two saved presets, one in free mode with SHIFT at 30 and one in sync mode with SHIFT at 110. */
class EditorShiftStashTest : public EditorGlideTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped())
            return;
        auto& manager = *makeProcessor().presetManager;
        setPlain ("shift_sync", 0.0f);
        setPlain ("shift", 30.0f);
        ASSERT_TRUE (manager.savePreset ("Stash Free"));
        setPlain ("shift_sync", 1.0f);
        setPlain ("shift", 110.0f);
        ASSERT_TRUE (manager.savePreset ("Stash Sync"));
        processor.reset();
    }

    struct Outcome
    {
        float stashFree, stashSync;
        bool freeSeen, syncSeen;
        float shift;
        float shiftAfterFlip; // after the user turns SYNC on
    };

    /** A fresh instance loads the free, the sync and the free preset again, each to its end. */
    Outcome loadInTurn (bool withEditor)
    {
        makeProcessor();
        if (withEditor)
            makeEditor();
        auto& manager = *processor->presetManager;
        for (const auto* name : { "Stash Free", "Stash Sync", "Stash Free" })
        {
            const auto index = manager.presetNames().indexOf (name);
            EXPECT_GE (index, 0) << name;
            manager.selectPreset (index);
            if (editor != nullptr)
                glideToTheEnd();
            qfn::test::pumpMessagesFor (30);
        }

        // The stash as the saved state carries it.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        EXPECT_NE (xml, nullptr);
        Outcome outcome { (float) xml->getDoubleAttribute ("shiftStashFree"), (float) xml->getDoubleAttribute ("shiftStashSync"),
                          xml->getBoolAttribute ("shiftStashFreeSeen"), xml->getBoolAttribute ("shiftStashSyncSeen"),
                          plain ("shift"), 0.0f };
        setPlain ("shift_sync", 1.0f);
        qfn::test::pumpMessagesFor (30);
        outcome.shiftAfterFlip = plain ("shift");

        editor.reset();
        processor.reset();
        return outcome;
    }
};

TEST_F (EditorShiftStashTest, PresetLoadsLeaveTheShiftStashAsTheyDoWithoutAnEditor)
{
    const auto without = loadInTurn (false);
    EXPECT_FLOAT_EQ (without.shift, 30.0f);

    const auto with = loadInTurn (true);
    EXPECT_FLOAT_EQ (with.stashFree, without.stashFree);
    EXPECT_FLOAT_EQ (with.stashSync, without.stashSync);
    EXPECT_EQ (with.freeSeen, without.freeSeen);
    EXPECT_EQ (with.syncSeen, without.syncSeen);
    EXPECT_FLOAT_EQ (with.shift, without.shift);
    EXPECT_FLOAT_EQ (with.shiftAfterFlip, without.shiftAfterFlip);
}

TEST_F (EditorShiftStashTest, SwitchesTakeThePresetValueAtOnceAndOnlyContinuousParametersGlide)
{
    makeProcessor();
    makeEditor();
    auto& manager = *processor->presetManager;
    manager.selectPreset (manager.presetNames().indexOf ("Stash Free"));
    glideToTheEnd();
    ASSERT_FLOAT_EQ (plain ("shift"), 30.0f);

    manager.selectPreset (manager.presetNames().indexOf ("Stash Sync"));
    EXPECT_FLOAT_EQ (plain ("shift_sync"), 1.0f); // already in the preset's mode when the load returns

    // SYNC stays on through every frame of the glides, while SHIFT glides from 30 to 110.
    for (int frame = 1; frame <= 10; ++frame)
    {
        frameAfter (18.0);
        qfn::test::pumpMessagesFor (0);
        EXPECT_FLOAT_EQ (plain ("shift_sync"), 1.0f) << "frame " << frame;
        if (frame == 1)
        {
            EXPECT_GT (plain ("shift"), 30.0f);
            EXPECT_LT (plain ("shift"), 110.0f);
        }
    }
    EXPECT_FLOAT_EQ (plain ("shift"), 110.0f);
}

//==============================================================================
// Knob texts, callbacks and settings read at construction

TEST_F (EditorTest, GainKnobsShowTheLevelAsTheHostDoesWithAGripAtZero)
{
    auto& e = makeEditor();
    for (const auto* id : { ids::inGain, ids::outGain })
    {
        const auto& gain = childOf<KnubKnob> (e, id);
        const auto& parameter = *processor->parameters.getParameter (id);
        for (const auto level : { -24.0f, -3.3f, 0.0f, 6.0f, 23.9f })
            EXPECT_EQ (gain.textFromValue (level), parameter.getText (parameter.convertTo0to1 (level), 0)) << id << " " << level;
        EXPECT_EQ (gain.textFromValue (-3.26), "-3.3 dB");
        {
            const qfn::test::ScopedDecimalComma decimalComma; // as a host may set it
            EXPECT_EQ (gain.textFromValue (6.0), "6.0 dB");
        }
        EXPECT_TRUE (gain.getBehaviour().bipolar);
        EXPECT_DOUBLE_EQ (gain.getBehaviour().detentRadius, 0.5);
    }
}

TEST_F (EditorTest, BrandBadgeTogglesBypassInOneGesture)
{
    makeEditor();
    qfn::test::GestureLog log (*processor->parameters.getParameter ("bypass"));
    EXPECT_FALSE (brandBadge().isBypassed());

    clickOnScreen (brandBadge());
    EXPECT_TRUE (brandBadge().isBypassed());
    EXPECT_EQ (processor->getBypassParameter()->getValue(), 1.0f);
    clickOnScreen (brandBadge());
    EXPECT_FALSE (brandBadge().isBypassed());
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
    EXPECT_EQ (log.changesOutsideGestures, 0);
}

TEST_F (EditorTest, WideDecidesTheParticleDirectionAndAChangeClearsTheParticles)
{
    makeProcessor();
    setPlain ("wd_wide", 0.0f);
    makeEditor();
    const auto& particles = macroDisplay().getParticles();
    EXPECT_FALSE (particles.isOutward());

    throwSparks();
    setPlain ("wd_wide", 40.0f);
    EXPECT_TRUE (particles.isOutward());
    EXPECT_TRUE (particles.getStreaks().empty());

    throwSparks();
    const auto flying = particles.getStreaks().size();
    setPlain ("wd_wide", 60.0f); // same direction: the particles stay
    EXPECT_EQ (particles.getStreaks().size(), flying);
    setPlain ("wd_wide", 0.0f);
    EXPECT_FALSE (particles.isOutward());
    EXPECT_TRUE (particles.getStreaks().empty());
}

TEST_F (EditorTest, TooltipsSettingDecidesTheTooltipWindow)
{
    setting (qfn::settingsKeys::tooltips, false);
    auto& e = makeEditor();
    EXPECT_EQ (e.findChildWithID ("tooltip"), nullptr);

    setting (qfn::settingsKeys::tooltips, true);
    auto& withTooltips = makeEditor();
    ASSERT_NE (withTooltips.findChildWithID ("tooltip"), nullptr);
    EXPECT_EQ (childOf<juce::TooltipWindow> (withTooltips, "tooltip").getName(), "tooltip");
    EXPECT_EQ (&childOf<juce::TooltipWindow> (withTooltips, "tooltip").getLookAndFeel(), &withTooltips.getLookAndFeel());
}
} // namespace
