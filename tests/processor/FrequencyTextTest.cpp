/*
 * Tests the frequency text helpers. parseFrequency turns typed text into a positive frequency or
 * returns the given fallback. parseSignedFrequency keeps the sign and returns no value when it
 * finds no number. formatFrequency prints whole hertz below 1 kHz and kilohertz above, with
 * trailing zeros dropped. Each test is a table of inputs checked against expected results.
 */
#include <gtest/gtest.h>

#include "processor/FrequencyText.h"

#include <optional>

using qfn::formatFrequency;
using qfn::parseFrequency;
using qfn::parseSignedFrequency;

namespace
{
TEST (FrequencyText, ParsesTypedFrequencies)
{
    // No valid entry in the table yields this value, so a match shows the text was rejected.
    constexpr float fallback = 777.0f;
    struct Case { const char* text; float expectedHz; };
    // Zero and negative values fall back here, while parseSignedFrequency below accepts both.
    const Case cases[] = {
        { "1,5k", 1500.0f },     // comma as decimal mark
        { "2 kHz", 2000.0f },
        { "2khz", 2000.0f },
        { "440 hz", 440.0f },
        { "  3.5K ", 3500.0f },
        { "12k5", 125000.0f },   // dropping the k joins both sides: 125 with the kilo flag
        { "20", 20.0f },
        { "", fallback },
        { "   ", fallback },
        { "abc", fallback },
        { "khz", fallback },
        { "0", fallback },
        { "-20", fallback },
        { "1e99", fallback },    // beyond float range: not a frequency
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseFrequency (c.text, fallback), c.expectedHz) << "\"" << c.text << "\"";
}

TEST (FrequencyText, SignedFrequenciesKeepTheSignAndTextWithoutANumberIsNone)
{
    struct Case { const char* text; std::optional<double> expectedHz; };
    const Case cases[] = {
        { "-2,5k", -2500.0 },
        { "+1.5 kHz", 1500.0 },
        { " -440hz", -440.0 },
        { "0", 0.0 },
        { "2,5K", 2500.0 },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "k", std::nullopt },
        { "off", std::nullopt },
        { "-1e99", std::nullopt }, // beyond float range
    };

    for (const auto& c : cases)
    {
        const auto hz = parseSignedFrequency (c.text);
        // Presence is asserted first, so the value is dereferenced only when both sides hold one.
        ASSERT_EQ (hz.has_value(), c.expectedHz.has_value()) << "\"" << c.text << "\"";
        if (hz.has_value())
        {
            EXPECT_DOUBLE_EQ (*hz, *c.expectedHz) << "\"" << c.text << "\"";
        }
    }
}

TEST (FrequencyText, FormatsHertzBelowOneKilohertzAndTrimmedKilohertzAbove)
{
    struct Case { double hz; const char* expected; };
    // Kilohertz values keep up to two decimals in these cases, with trailing zeros dropped: 1250
    // prints as 1.25 and 2000 as 2. Anything that rounds below 1000 stays in hertz.
    const Case cases[] = {
        { 440.4, "440 Hz" },
        { 999.4, "999 Hz" },
        { 0.5, "1 Hz" },       // halves away from zero
        { 1000.0, "1 kHz" },
        { 1250.0, "1.25 kHz" },
        { 1500.0, "1.5 kHz" },
        { 2000.0, "2 kHz" },
        { 10000.0, "10 kHz" },
        { 12250.0, "12.25 kHz" },
        { -1500.0, "-1.5 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.hz), juce::String (c.expected)) << c.hz;
}
} // namespace
