#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/ExpectedParameters.h"
#include "support/ModuleHarness.h"
#include "support/ScopedDecimalComma.h"

#include <cmath>

using qfn::createParameterLayout;
using qfn::getSavedParameterIds;

namespace
{
class ParameterLayoutTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = harness.getState().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    /** The text a host shows for a plain value (through the normalised value, as hosts do). */
    juce::String textFor (const juce::String& id, float plain)
    {
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (plain), 1024);
    }

    juce::String textAtProportion (const juce::String& id, float proportion)
    {
        return parameter (id).getText (proportion, 1024);
    }

    float plainAtProportion (const juce::String& id, float proportion)
    {
        return parameter (id).convertFrom0to1 (proportion);
    }

    /** The plain value a typed text becomes. */
    float plainFromText (const juce::String& id, const juce::String& text)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { layout = createParameterLayout(); } };
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesSeventyParametersInTableOrderWithNamesDefaultsAndLabels)
{
    const auto& all = harness.getState().processor.getParameters();
    ASSERT_EQ (all.size(), (int) qfn::test::expectedParameters.size());

    for (int i = 0; i < all.size(); ++i)
    {
        const auto& expected = qfn::test::expectedParameters[(size_t) i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr) << i;
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), expected.label);
        EXPECT_EQ (p->isAutomatable(), expected.automatable);
        // A default between two steps (the resonances' 0.70710677) is held on the nearest step.
        const auto halfStep = std::max (0.5f * p->getNormalisableRange().interval, 1.0e-4f);
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue, halfStep);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), expected.defaultText);
    }
}

TEST_F (ParameterLayoutTest, IdConstantsMatchTheLayout)
{
    namespace ids = qfn::ids;
    namespace eq = qfn::ids::eq;
    const juce::StringArray constants { ids::wdWide, ids::buzz, ids::disp, ids::dispFreq, ids::knub, ids::dryWet, ids::shift,
                                        ids::shiftFreq, ids::softClip, ids::tsAmount, ids::tsSpeed, ids::inGain, ids::outGain,
                                        ids::mix, ids::dryGain, ids::tight, ids::tightOn, ids::bypass, ids::shiftSync,
                                        ids::fuzzToneOn, ids::fuzzToneFreq, ids::fuzzToneWidth, ids::dispOn, ids::shiftOn, ids::tsOn,
                                        ids::inHp, ids::inLp, ids::inHpSlope, ids::inLpSlope, ids::inEq1Freq, ids::inEq1Gain,
                                        ids::inEq1Q, ids::inEq2Freq, ids::inEq2Gain, ids::inEq2Q, ids::inEqOn, ids::inHpRes,
                                        ids::inLpRes, ids::inHpShelf, ids::inLpShelf,
                                        ids::outHp, ids::outLp, ids::outHpSlope, ids::outLpSlope, ids::outEq1Freq, ids::outEq1Gain,
                                        ids::outEq1Q, ids::outEq2Freq, ids::outEq2Gain, ids::outEq2Q, ids::outEqOn, ids::outHpRes,
                                        ids::outLpRes, ids::outHpShelf, ids::outLpShelf,
                                        ids::dryHp, ids::dryLp, ids::dryHpSlope, ids::dryLpSlope, ids::dryEq1Freq, ids::dryEq1Gain,
                                        ids::dryEq1Q, ids::dryEq2Freq, ids::dryEq2Gain, ids::dryEq2Q, ids::dryEqOn, ids::dryHpRes,
                                        ids::dryLpRes, ids::dryHpShelf, ids::dryLpShelf };
    ASSERT_EQ (constants.size(), 70);
    for (int i = 0; i < constants.size(); ++i)
        EXPECT_EQ (constants[i], qfn::test::expectedParameters[(size_t) i].id);

    // The prefix + suffix form used by the equaliser paths names the same parameters.
    const char* suffixes[] { eq::hp, eq::lp, eq::hpSlope, eq::lpSlope, eq::bell1Freq, eq::bell1Gain, eq::bell1Q, eq::bell2Freq,
                             eq::bell2Gain, eq::bell2Q, eq::on, eq::hpRes, eq::lpRes, eq::hpShelf, eq::lpShelf };
    int index = 25;
    for (const char* path : { eq::inPath, eq::outPath, eq::dryPath })
        for (const char* suffix : suffixes)
            EXPECT_EQ (juce::String (path) + suffix, qfn::test::expectedParameters[(size_t) index++].id);
}

TEST_F (ParameterLayoutTest, EqPathChoicesAndRanges)
{
    for (const char* id : { "in_hp_slope", "out_lp_slope", "dry_hp_slope" })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, juce::StringArray ({ "12 dB/oct", "24 dB/oct", "Shelf", "48 dB/oct" }));
        EXPECT_EQ (choice->getIndex(), 2);
    }

    struct RangeCase { const char* id; float start, end, interval, skew; };
    const RangeCase cases[] {
        { "wd_wide", 0.0f, 127.0f, 1.0f, 1.0f },       { "disp", 0.0f, 127.0f, 0.0f, 1.0f },
        { "dry_wet", 0.0f, 100.0f, 0.1f, 1.0f },       { "shift", 0.0f, 127.0f, 0.01f, 1.0f },
        { "ts_amount", -100.0f, 100.0f, 0.1f, 1.0f },  { "in_gain", -24.0f, 24.0f, 0.1f, 1.0f },
        { "dry_gain", -18.0f, 18.0f, 0.1f, 1.0f },     { "tight", 0.0f, 100.0f, 1.0f, 1.0f },
        { "fuzz_tone_freq", 200.0f, 18000.0f, 0.1f, 0.3f }, { "fuzz_tone_width", 0.1f, 3.0f, 0.001f, 1.0f },
        { "out_hp", 20.0f, 20000.0f, 0.1f, 0.3f },     { "dry_eq2_q", 0.3f, 8.0f, 0.01f, 0.5f },
        { "in_lp_res", 0.3f, 8.0f, 0.01f, 0.5f },      { "out_lp_shelf", -18.0f, 18.0f, 0.1f, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto& range = parameter (c.id).getNormalisableRange();
        EXPECT_EQ (range.start, c.start) << c.id;
        EXPECT_EQ (range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ (range.skew, c.skew) << c.id;
        EXPECT_FALSE (range.symmetricSkew) << c.id;
    }
}

namespace
{
//==============================================================================
struct ProportionCase
{
    const char* id;
    float proportion;
    float plain;      // the value the knob position stands for
    const char* text; // what the host shows there
};

class ParameterAtProportion : public ParameterLayoutTest, public ::testing::WithParamInterface<ProportionCase> {};
} // namespace

TEST_P (ParameterAtProportion, ValueAndText)
{
    const auto c = GetParam();
    // 0.1 and 0.01 grid values are not exact in float: allow a quarter of the finer grid step.
    EXPECT_NEAR (plainAtProportion (c.id, c.proportion), c.plain, 0.0025f);
    EXPECT_EQ (textAtProportion (c.id, c.proportion), c.text);
}

INSTANTIATE_TEST_SUITE_P (CustomRanges, ParameterAtProportion, ::testing::Values (
    // Two logarithmic halves meeting at the centre frequency, on a 0.1 Hz grid.
    ProportionCase { "disp_freq", 0.0f, 70.0f, "70 Hz" },
    ProportionCase { "disp_freq", 0.25f, 529.2f, "529.2 Hz" },   // 70 (4000 / 70)^0.5 = 529.15
    ProportionCase { "disp_freq", 0.5f, 4000.0f, "4.00 kHz" },
    ProportionCase { "disp_freq", 0.75f, 8602.3f, "8.60 kHz" },  // 4000 (18500 / 4000)^0.5 = 8602.33
    ProportionCase { "disp_freq", 1.0f, 18500.0f, "18.50 kHz" },
    ProportionCase { "shift_freq", 0.0f, 50.0f, "50 Hz" },
    ProportionCase { "shift_freq", 0.25f, 264.6f, "264.6 Hz" },  // 50 (1400 / 50)^0.5 = 264.58
    ProportionCase { "shift_freq", 0.5f, 1400.0f, "1.40 kHz" },
    ProportionCase { "shift_freq", 0.75f, 2645.8f, "2.65 kHz" }, // 1400 (5000 / 1400)^0.5 = 2645.75
    ProportionCase { "shift_freq", 1.0f, 5000.0f, "5.00 kHz" },
    // Exponential 20 (25)^p on a 0.01 grid.
    ProportionCase { "ts_speed", 0.0f, 20.0f, "20.0 %" },
    ProportionCase { "ts_speed", 0.25f, 44.72f, "44.7 %" },
    ProportionCase { "ts_speed", 0.5f, 100.0f, "100 %" },
    ProportionCase { "ts_speed", 0.75f, 223.61f, "223.61 %" },
    ProportionCase { "ts_speed", 1.0f, 500.0f, "500 %" }));

INSTANTIATE_TEST_SUITE_P (Shift, ParameterAtProportion, ::testing::Values (
    ProportionCase { "shift", 0.0f, 0.0f, "-1.00 kHz" },
    ProportionCase { "shift", 0.25f, 31.75f, "-511.9 Hz" },   // (31.75 - 64) / 63 * 1000
    ProportionCase { "shift", 0.5f, 63.5f, "-7.94 Hz" },      // under 10 Hz: two decimals
    ProportionCase { "shift", 0.75f, 95.25f, "+496.0 Hz" },
    ProportionCase { "shift", 1.0f, 127.0f, "+1.00 kHz" }));

INSTANTIATE_TEST_SUITE_P (Macros, ParameterAtProportion, ::testing::Values (
    ProportionCase { "knub", 0.0f, 0.0f, "0 %" },
    ProportionCase { "knub", 0.25f, 32.0f, "25 %" },  // 31.75 snaps to the whole step 32
    ProportionCase { "knub", 0.5f, 64.0f, "50 %" },
    ProportionCase { "knub", 0.75f, 95.0f, "75 %" },
    ProportionCase { "knub", 1.0f, 127.0f, "100 %" },
    ProportionCase { "disp", 0.5f, 63.5f, "50 %" })); // continuous

TEST (ParameterLayoutRanges, CustomRangesInvertTheirMapping)
{
    qfn::test::ModuleHarness harness { [] (auto& layout) { layout = createParameterLayout(); } };
    for (const char* id : { "disp_freq", "shift_freq", "ts_speed" })
    {
        auto* p = harness.getState().getParameter (id);
        for (float proportion = 0.0f; proportion <= 1.0f; proportion += 0.0625f)
            EXPECT_NEAR (p->convertTo0to1 (p->convertFrom0to1 (proportion)), proportion, 2.0e-4f) << id << " at " << proportion;

        // Values beyond the range end at its nearer end.
        EXPECT_EQ (p->convertTo0to1 (-5.0f), 0.0f) << id;
        EXPECT_EQ (p->convertTo0to1 (1.0e6f), 1.0f) << id;
    }
    EXPECT_FLOAT_EQ (harness.getState().getParameter ("ts_speed")->convertTo0to1 (100.0f), 0.5f); // ln 5 / ln 25
}

namespace
{
//==============================================================================
struct TextCase
{
    const char* id;
    float plain;
    const char* text;
};

class ParameterText : public ParameterLayoutTest, public ::testing::WithParamInterface<TextCase> {};
} // namespace

TEST_P (ParameterText, FormatsValue)
{
    const auto c = GetParam();
    EXPECT_EQ (textFor (c.id, c.plain), c.text) << c.id << " at " << c.plain;
}

INSTANTIATE_TEST_SUITE_P (Rules, ParameterText, ::testing::Values (
    TextCase { "knub", 127.0f, "100 %" },
    TextCase { "buzz", 1.0f, "1 %" },            // 0.787 rounds up
    TextCase { "dry_wet", 2.5f, "2 %" },         // a tie rounds to even
    TextCase { "dry_wet", 3.5f, "4 %" },
    TextCase { "dry_gain", -0.04f, "0.0 dB" },   // never "-0.0"
    TextCase { "dry_gain", 3.5f, "+3.5 dB" },
    TextCase { "dry_gain", -2.1f, "-2.1 dB" },
    TextCase { "in_gain", -3.5f, "-3.5 dB" },
    TextCase { "in_gain", 3.5f, "3.5 dB" },      // plain decibels carry no plus sign
    TextCase { "in_hp", 1000.0f, "1.00 kHz" },
    TextCase { "in_hp", 999.9f, "999.9 Hz" },
    TextCase { "out_eq1_freq", 437.3f, "437.3 Hz" },
    TextCase { "fuzz_tone_freq", 18000.0f, "18.00 kHz" },
    TextCase { "ts_speed", 99.5f, "99.5 %" },
    TextCase { "ts_speed", 123.45f, "123.45 %" },
    TextCase { "tight", 37.0f, "37 %" },
    TextCase { "mix", 55.5f, "55.5 %" },
    TextCase { "ts_amount", -100.0f, "-100.0 %" },
    TextCase { "shift", 64.0f, "OFF" },
    TextCase { "shift", 64.03f, "OFF" },
    TextCase { "shift", 64.04f, "+0.63 Hz" },
    TextCase { "shift", 63.96f, "-0.63 Hz" },
    TextCase { "shift", 64.7f, "+11.1 Hz" },
    TextCase { "shift", 1.0f, "-1.00 kHz" },
    TextCase { "fuzz_tone_width", 1.5f, "1.500" },
    TextCase { "in_eq1_q", 2.0f, "2.00" }));

namespace
{
//==============================================================================
struct ParseCase
{
    const char* id;
    const char* text;
    float plain; // after the range's clamp and step
};

class ParameterParse : public ParameterLayoutTest, public ::testing::WithParamInterface<ParseCase> {};
} // namespace

TEST_P (ParameterParse, TextBecomesValue)
{
    const auto c = GetParam();
    const auto value = plainFromText (c.id, c.text);
    ASSERT_TRUE (std::isfinite (value)) << c.id << " from \"" << c.text << "\"";
    EXPECT_NEAR (value, c.plain, 1.0e-3f) << c.id << " from \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P (Rules, ParameterParse, ::testing::Values (
    ParseCase { "disp", "50", 63.5f },            // a macro takes percent of 127, continuous here
    ParseCase { "disp", "50 %", 63.5f },
    ParseCase { "knub", "50", 64.0f },            // 63.5 then the whole step
    ParseCase { "dry_wet", "25", 25.0f },         // percent of 100
    ParseCase { "in_hp", "437.3 Hz", 437.3f },
    ParseCase { "in_gain", "-6 dB", -6.0f },
    ParseCase { "in_gain", "99", 24.0f },         // clamped by the range
    ParseCase { "mix", "abc", 0.0f }));

// What the host shows and what a user types instead: a frequency in hertz or kilohertz, a bare
// number in the parameter's own unit, and text without a number read as the framework reads it.
INSTANTIATE_TEST_SUITE_P (Frequencies, ParameterParse, ::testing::Values (
    ParseCase { "disp_freq", "4.00 kHz", 4000.0f },
    ParseCase { "disp_freq", "4k", 4000.0f },
    ParseCase { "disp_freq", " 4.5KHZ ", 4500.0f },
    ParseCase { "disp_freq", "4 khz", 4000.0f },
    ParseCase { "fuzz_tone_freq", "1,5 kHz", 1500.0f },
    ParseCase { "shift_freq", "250 hz", 250.0f },
    ParseCase { "in_lp", "440", 440.0f },         // a bare number is hertz, as before
    ParseCase { "dry_eq2_freq", "99 kHz", 20000.0f },
    ParseCase { "in_hp", "-50 Hz", 20.0f },
    ParseCase { "in_hp", "abc", 20.0f },          // no number: 0, then the range start
    ParseCase { "in_hp", "", 20.0f },
    ParseCase { "in_hp", "k", 20.0f },
    ParseCase { "in_hp", "1e300", 20000.0f }));   // too large for a frequency: the leading number

// SHIFT shows signed hertz and kilohertz, and OFF at the centre. A signed number or one with a unit
// is hertz; an unsigned bare number is still a knob position; text without a number is 0.
INSTANTIATE_TEST_SUITE_P (Shift, ParameterParse, ::testing::Values (
    ParseCase { "shift", "OFF", 64.0f },
    ParseCase { "shift", "  off ", 64.0f },
    ParseCase { "shift", "-814.3 Hz", 12.7f },     // 64 - 0.8143 x 63 = 12.699
    ParseCase { "shift", "+496.0 Hz", 95.25f },
    ParseCase { "shift", "+0.63 Hz", 64.04f },
    ParseCase { "shift", "+1.00 kHz", 127.0f },
    ParseCase { "shift", "-1.00 kHz", 1.0f },
    ParseCase { "shift", "250 Hz", 79.75f },       // a unit without a sign is a shift upwards
    ParseCase { "shift", "0.5k", 95.5f },
    ParseCase { "shift", "-100", 57.7f },          // signed: hertz
    ParseCase { "shift", "+100", 70.3f },
    ParseCase { "shift", "+0", 64.0f },
    ParseCase { "shift", "-7 kHz", 1.0f },         // beyond the range: its end
    ParseCase { "shift", "100", 100.0f },          // unsigned: the knob position, as before
    ParseCase { "shift", "0", 0.0f },
    ParseCase { "shift", "200", 127.0f },
    ParseCase { "shift", "abc", 0.0f },
    ParseCase { "shift", "", 0.0f },
    ParseCase { "shift", "+inf", 0.0f },
    ParseCase { "shift", "-nan Hz", 0.0f },
    ParseCase { "shift", "1e300", 127.0f }));

INSTANTIATE_TEST_SUITE_P (NonFinite, ParameterParse, ::testing::Values (
    // NaN and infinity are unparseable text: they read as 0 before the range clamps.
    ParseCase { "in_gain", "nan", 0.0f },
    ParseCase { "in_gain", "inf", 0.0f },
    ParseCase { "in_gain", "-inf", 0.0f },
    ParseCase { "in_hp", "NaN", 20.0f },
    ParseCase { "knub", "nan", 0.0f },
    ParseCase { "disp", "inf %", 0.0f },
    ParseCase { "disp_freq", "nan", 70.0f },
    ParseCase { "shift_freq", "inf", 50.0f },
    ParseCase { "ts_speed", "nan", 20.0f },
    ParseCase { "shift", "nan", 0.0f },
    ParseCase { "fuzz_tone_width", "inf", 0.1f },
    ParseCase { "in_gain", "1e999", 0.0f },       // overflows to infinity while parsing
    ParseCase { "in_gain", "1e300", 24.0f },      // finite, merely huge: the range clamps it
    ParseCase { "disp", "1e300", 127.0f }));

//==============================================================================
namespace
{
/** True when the text shows the value to its step, so that reading it back must give the value
    itself: not the rounded percentages of the macros and TS SPEED, SHIFT's hertz or kilohertz. */
bool textShowsTheStep (const juce::String& id, const juce::String& text)
{
    const juce::StringArray rounded { "wd_wide", "buzz", "disp", "knub", "dry_wet", "shift", "ts_speed" };
    return ! rounded.contains (id) && ! text.endsWith ("kHz");
}
} // namespace

// A host shows getText and lets the user type a value in its place: typing back what it showed
// must land on a value that shows the same text.
TEST_F (ParameterLayoutTest, EveryParameterReadsItsOwnTextBack)
{
    for (const auto& expected : qfn::test::expectedParameters)
    {
        auto& p = parameter (expected.id);
        for (const auto proportion : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, p.getDefaultValue() })
        {
            const auto shown = p.getText (proportion, 1024);
            const auto typedBack = p.getValueForText (shown);
            ASSERT_TRUE (std::isfinite (typedBack)) << expected.id << " \"" << shown << "\"";
            EXPECT_EQ (p.getText (typedBack, 1024), shown) << expected.id << " at " << proportion;
            if (textShowsTheStep (expected.id, shown))
            {
                EXPECT_FLOAT_EQ (p.convertFrom0to1 (typedBack), p.convertFrom0to1 (proportion)) << expected.id << " \"" << shown << "\"";
            }
        }
    }
}

TEST_F (ParameterLayoutTest, EveryShiftStepReadsItsOwnTextBack)
{
    // All 12701 steps of 0.01: the texts change precision at 10 Hz and at the ends.
    auto& shift = parameter ("shift");
    int failures = 0;
    for (int hundredths = 0; hundredths <= 12700 && failures < 5; ++hundredths)
    {
        const auto value = shift.convertTo0to1 ((float) hundredths / 100.0f);
        const auto shown = shift.getText (value, 1024);
        const auto again = shift.getText (shift.getValueForText (shown), 1024);
        if (again != shown)
        {
            ADD_FAILURE() << "knob " << hundredths / 100.0 << " shows \"" << shown << "\", typed back \"" << again << "\"";
            ++failures;
        }
    }
}

//==============================================================================
TEST_F (ParameterLayoutTest, TextsDoNotDependOnTheGlobalLocale)
{
    juce::String kilohertz, hertz, decibels, speed;
    {
        const qfn::test::ScopedDecimalComma decimalComma;
        kilohertz = textFor ("disp_freq", 1500.0f);
        hertz = textFor ("in_hp", 437.3f);
        decibels = textFor ("dry_gain", 3.5f);
        speed = textFor ("ts_speed", 1234.5f); // clamped to 500, general form
    }

    EXPECT_EQ (kilohertz, "1.50 kHz");
    EXPECT_EQ (hertz, "437.3 Hz");
    EXPECT_EQ (decibels, "+3.5 dB");
    EXPECT_EQ (speed, "500 %");
}

//==============================================================================
TEST (SavedParameterIds, NameEveryParameterWithDryGainTwice)
{
    const auto& saved = getSavedParameterIds();
    ASSERT_EQ (saved.size(), 71);
    EXPECT_EQ (saved[0], "wd_wide");
    EXPECT_EQ (saved[54], "tight_on");
    EXPECT_EQ (saved[55], "dry_gain"); // the mirror of "in_gain"
    EXPECT_EQ (saved[56], "dry_hp");
    EXPECT_EQ (saved[70], "dry_lp_shelf");
    EXPECT_EQ (saved.indexOf ("dry_gain"), 23);

    juce::StringArray distinct (saved);
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), 70);
    for (const auto& expected : qfn::test::expectedParameters)
        EXPECT_TRUE (distinct.contains (expected.id)) << expected.id;

    EXPECT_EQ (&getSavedParameterIds(), &saved); // one list per process
}
