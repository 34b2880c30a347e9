#include <gtest/gtest.h>

#include "KnubPlugin.h"
#include "support/ExpectedParameters.h"

#include <cmath>

namespace
{
using qfn::test::expectedParameters;
using qfn::test::host::loadKnub;
using qfn::test::host::parameterById;

class Vst3ParameterText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = loadKnub (48000.0, 512);
        ASSERT_NE (instance, nullptr) << "could not load " << qfn::test::host::knubBundlePath();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

// A host shows a parameter's text and lets the user type a value in its place (a generic editor,
// an automation point's field): typing back what it showed must land on a value that shows the
// same text, on all 70 parameters.
TEST_F (Vst3ParameterText, EveryParameterReadsItsOwnTextBack)
{
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        const auto* id = expectedParameters[(size_t) i].id;
        for (const auto proportion : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, p->getDefaultValue() })
        {
            const auto shown = p->getText (proportion, 1024);
            const auto typedBack = p->getValueForText (shown);
            ASSERT_TRUE (std::isfinite (typedBack)) << id << " \"" << shown << "\"";
            EXPECT_EQ (p->getText (typedBack, 1024), shown) << id << " at " << proportion;
        }
    }
}

// What a user types instead of the shown text: the host passes it on as it is.
TEST_F (Vst3ParameterText, TypedTextsReadAsTheirUnitSays)
{
    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown; // the text of the value it gives
    };
    const Case cases[] {
        { "disp_freq", "4.00 kHz", "4.00 kHz" },
        { "disp_freq", "2.5k", "2.50 kHz" },
        { "in_hp", " 440 HZ ", "440 Hz" },
        { "in_hp", "440", "440 Hz" },        // a bare number is hertz
        { "in_hp", "abc", "20 Hz" },         // no number: 0, then the range start
        { "shift", "OFF", "OFF" },
        { "shift", "-814.3 Hz", "-814.3 Hz" },
        { "shift", "+1.00 kHz", "+1.00 kHz" },
        { "shift", "+100", "+100.0 Hz" },    // signed: hertz
        { "shift", "100", "+571.4 Hz" },     // unsigned: the knob position (100 - 64) / 63 kHz
        { "shift", "nan", "-1.00 kHz" },     // no number: knob 0
        { "knub", "50", "50 %" },            // percent of the macro's travel
        { "in_gain", "-6 dB", "-6.0 dB" },
        { "dry_gain", "+3.5 dB", "+3.5 dB" },
        { "in_hp_slope", "48 dB/oct", "48 dB/oct" },
        { "bypass", "On", "On" },
    };
    for (const auto& c : cases)
    {
        auto* p = parameterById (*instance, c.id);
        ASSERT_NE (p, nullptr) << c.id;
        const auto value = p->getValueForText (c.typed);
        ASSERT_TRUE (std::isfinite (value)) << c.id << " \"" << c.typed << "\"";
        EXPECT_EQ (p->getText (value, 1024), c.shown) << c.id << " \"" << c.typed << "\"";
    }
}
