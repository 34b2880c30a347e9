// The 70 user-facing parameters: their IDs, ranges and defaults, and their texts for the host.

#include "processor/ParameterLayout.h"

#include "processor/ButterworthSections.h"
#include "processor/FrequencyText.h"
#include "processor/MacroRange.h"
#include "processor/NumberText.h"
#include "processor/ParameterIds.h"
#include "processor/ShiftControl.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace qfn
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

/** The parameters in the order they are added: the layout is made from them, and the saved-ID list
    takes from them the IDs its fixed part lacks. */
struct ParameterList
{
    template <typename... Parameters>
    void add (std::unique_ptr<Parameters>... parameters)
    {
        (items.push_back (std::move (parameters)), ...);
    }

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> items;
};

using Range = juce::NormalisableRange<float>;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using TextFromValue = std::function<juce::String (float, int)>;
using ValueFromText = std::function<float (const juce::String&)>;

constexpr int versionHint = 1;
using qfn::macroMaximum;

//==============================================================================
// Rounding for the texts. The fixed and general number forms (formatFixed, formatGeneral) ignore
// the global locale, so a host that switched to one with a decimal comma still gets "1.50 kHz".

/** Rounds to the nearest integer, ties to even, whatever the floating-point rounding mode is. */
double roundHalfEven (double value)
{
    const auto lower = std::floor (value);
    const auto fraction = value - lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (lower, 2.0) != 0.0))
        return lower + 1.0;
    return lower;
}

/** Rounds to the nearest multiple of step, halves away from zero (step is 0.1 or 0.01). */
double roundToStep (double value, double stepsPerUnit)
{
    return std::round (value * stepsPerUnit) / stepsPerUnit;
}

juce::String wholeNumber (double value)
{
    return juce::String ((juce::int64) roundHalfEven (value));
}

//==============================================================================
// Text parsing. The leading number of the text is the value, as the framework parses it. A text
// that reads as NaN or infinity counts as unparseable (0), so no such value reaches the range or
// the audio thread.

double leadingNumber (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

float toFloat (double value)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, value); // the range clamps it further
}

float plainNumberFromText (const juce::String& text)
{
    return toFloat (leadingNumber (text));
}

/** A frequency as the parameter shows it ("80 Hz", "1.50 kHz") or as typed ("1.5k", "440hz", any
    case); a bare number is hertz. Text without a readable frequency keeps the framework's reading. */
float frequencyFromText (const juce::String& text)
{
    if (const auto hz = parseSignedFrequency (text))
        return toFloat (*hz);
    return plainNumberFromText (text);
}

//==============================================================================
// Value-to-text rules.

TextFromValue macroPercentText (float maximum)
{
    return [maximum] (float value, int)
    {
        const auto percent = value * 100.0f / maximum; // in float, as the knob's caption computes it
        return wholeNumber (percent) + " %";
    };
}

ValueFromText macroPercentValue (float maximum)
{
    return [maximum] (const juce::String& text) { return toFloat ((double) maximum * leadingNumber (text) / 100.0); };
}

juce::String decibelsText (float value, int)
{
    return formatDecibels (value);
}

juce::String signedDecibelsText (float value, int)
{
    constexpr float zeroBand = 0.05f; // anything that would print as +-0.0 shows as a plain 0.0
    if (std::abs (value) < zeroBand)
        value = 0.0f;
    return (value > 0.0f ? "+" : "") + formatFixed (value, 1) + " dB";
}

juce::String frequencyText (float value, int)
{
    if (value >= 1000.0f)
        return formatFixed (value / 1000.0, 2) + " kHz";
    return formatGeneral (value) + " Hz";
}

juce::String percentOneDecimalText (float value, int)
{
    return formatFixed (value, 1) + " %";
}

juce::String wholePercentText (float value, int)
{
    return wholeNumber (value) + " %";
}

juce::String speedPercentText (float value, int)
{
    return (value < 100.0f ? formatFixed (value, 1) : formatGeneral (value)) + " %";
}

juce::String shiftText (float value, int)
{
    return shiftHostText (value);
}

//==============================================================================
// Custom ranges.

/** The value on a grid of 1 / stepsPerUnit (halves away from zero), inside [start, end]. */
float snapToGrid (float start, float end, double value, double stepsPerUnit)
{
    return juce::jlimit (start, end, (float) roundToStep (value, stepsPerUnit));
}

/** Two logarithmic halves that meet at centreHz in the middle of the knob travel, values on a
    0.1 Hz grid. */
Range twoSegmentLogRange (float start, float end, float centreHz)
{
    constexpr double stepsPerHz = 10.0;

    auto fromProportion = [centreHz] (float s, float e, float p)
    {
        const double c = centreHz;
        const auto v = p < 0.5f ? s * std::pow (c / s, 2.0 * p)                 // s (C / s)^(2p)
                                : c * std::pow ((double) e / c, 2.0 * (p - 0.5)); // C (e / C)^(2(p - 0.5))
        return snapToGrid (s, e, v, stepsPerHz);
    };

    auto toProportion = [centreHz] (float s, float e, float v)
    {
        const double c = centreHz;
        const double x = juce::jlimit (s, e, v);
        return (float) (x < c ? 0.5 * std::log (x / s) / std::log (c / s)
                              : 0.5 + 0.5 * std::log (x / c) / std::log ((double) e / c));
    };

    auto snap = [] (float s, float e, float v) { return snapToGrid (s, e, v, stepsPerHz); };
    return { start, end, fromProportion, toProportion, snap };
}

/** Equal ratios for equal knob travel, s (e / s)^p, values on a 0.01 grid. */
Range exponentialRange (float start, float end)
{
    constexpr double stepsPerUnit = 100.0;

    auto fromProportion = [] (float s, float e, float p)
    {
        return snapToGrid (s, e, s * std::pow ((double) e / s, (double) p), stepsPerUnit);
    };

    auto toProportion = [] (float s, float e, float v)
    {
        return (float) (std::log ((double) juce::jlimit (s, e, v) / s) / std::log ((double) e / s));
    };

    auto snap = [] (float s, float e, float v) { return snapToGrid (s, e, v, stepsPerUnit); };
    return { start, end, fromProportion, toProportion, snap };
}

//==============================================================================
// Parameter builders.

juce::ParameterID idOf (const juce::String& id)
{
    return { id, versionHint };
}

/** A float parameter with optional label and text rule; without a rule it keeps the framework's
    text but always parses through the finite-number guard. */
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id, const juce::String& name, Range range,
                                                           float defaultValue, const juce::String& label = {},
                                                           TextFromValue toText = nullptr,
                                                           ValueFromText fromText = plainNumberFromText,
                                                           bool automatable = true)
{
    auto attributes = FloatAttributes().withLabel (label).withValueFromStringFunction (std::move (fromText)).withAutomatable (automatable);
    if (toText != nullptr)
        attributes = attributes.withStringFromValueFunction (std::move (toText));
    return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterFloat> macroParameter (const juce::String& id, const juce::String& name, float interval,
                                                           float defaultValue)
{
    return floatParameter (id, name, Range (0.0f, macroMaximum, interval), defaultValue, "%",
                           macroPercentText (macroMaximum), macroPercentValue (macroMaximum));
}

std::unique_ptr<juce::AudioParameterBool> boolParameter (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue);
}

Range linear (float start, float end, float interval)
{
    return { start, end, interval };
}

Range skewed (float start, float end, float interval, float skew)
{
    return { start, end, interval, skew };
}

void addGlobalParameters (ParameterList& layout)
{
    using namespace qfn::ids;
    layout.add (macroParameter (wdWide, "WIDE", 1.0f, 22.0f),
                macroParameter (buzz, "FUZZ", 1.0f, 25.0f),
                macroParameter (disp, "DISP", 0.0f, 0.0f),
                floatParameter (dispFreq, "DISP FREQ", twoSegmentLogRange (70.0f, 18500.0f, 4000.0f), 1500.0f, "Hz", frequencyText, frequencyFromText),
                macroParameter (knub, "KNUB", 1.0f, 44.0f),
                // A legacy macro kept for old sessions: saved and mapped, but hosts must not automate it.
                floatParameter (dryWet, "dry macro (unused)", linear (0.0f, 100.0f, 0.1f), 3.9f, "%",
                                macroPercentText (100.0f), macroPercentValue (100.0f), false),
                floatParameter (shift, "SHIFT", linear (0.0f, macroMaximum, 0.01f), shiftKnobCentre, {}, shiftText, shiftKnobFromHostText),
                floatParameter (shiftFreq, "SHIFT X-FREQ", twoSegmentLogRange (50.0f, 5000.0f, 1400.0f), 250.0f, "Hz", frequencyText, frequencyFromText),
                boolParameter (softClip, "soft clip", true),
                floatParameter (tsAmount, "TRANSIENT AMOUNT", linear (-100.0f, 100.0f, 0.1f), 0.0f, "%", percentOneDecimalText),
                floatParameter (tsSpeed, "TRANSIENT SPEED", exponentialRange (20.0f, 500.0f), 100.0f, "%", speedPercentText),
                floatParameter (inGain, "INPUT", linear (-24.0f, 24.0f, 0.1f), 0.0f, "dB", decibelsText),
                floatParameter (outGain, "OUTPUT", linear (-24.0f, 24.0f, 0.1f), 0.0f, "dB", decibelsText),
                floatParameter (mix, "MIX", linear (0.0f, 100.0f, 0.1f), 100.0f, "%", percentOneDecimalText),
                floatParameter (dryGain, "DRY", linear (-18.0f, 18.0f, 0.1f), 0.0f, "dB", signedDecibelsText),
                floatParameter (tight, "TIGHT", linear (0.0f, 100.0f, 1.0f), 0.0f, "%", wholePercentText),
                boolParameter (tightOn, "TIGHT ON", true),
                boolParameter (bypass, "bypass", false),
                boolParameter (shiftSync, "shift sync", false),
                boolParameter (fuzzToneOn, "fuzz tone", false),
                floatParameter (fuzzToneFreq, "fuzz tone - freq", skewed (200.0f, 18000.0f, 0.1f, 0.3f), 4000.0f, "Hz", frequencyText, frequencyFromText),
                floatParameter (fuzzToneWidth, "fuzz tone - width", linear (0.1f, 3.0f, 0.001f), 1.0f),
                boolParameter (dispOn, "disperser on", true),
                boolParameter (shiftOn, "freq shift on", true),
                boolParameter (tsOn, "transient on", true));
}

/** The fifteen parameters of one equaliser path. All three paths are identical but for prefix and
    name; with the defaults the edges run as 0 dB shelves, so a fresh path is flat. */
void addEqPathParameters (ParameterList& layout, const juce::String& prefix, const juce::String& pathName)
{
    namespace eq = qfn::ids::eq;
    const juce::StringArray slopes { "12 dB/oct", "24 dB/oct", "Shelf", "48 dB/oct" };
    constexpr int shelfSlope = 2;

    auto frequency = [] { return skewed (20.0f, 20000.0f, 0.1f, 0.3f); };
    auto gain = [] { return linear (-18.0f, 18.0f, 0.1f); };
    auto q = [] { return skewed (0.3f, 8.0f, 0.01f, 0.5f); };
    auto choice = [&] (const char* suffix, const juce::String& words)
    {
        return std::make_unique<juce::AudioParameterChoice> (idOf (prefix + suffix), pathName + words, slopes, shelfSlope);
    };

    layout.add (floatParameter (prefix + eq::hp, pathName + " - highpass", frequency(), 80.0f, "Hz", frequencyText, frequencyFromText),
                floatParameter (prefix + eq::lp, pathName + " - lowpass", frequency(), 5000.0f, "Hz", frequencyText, frequencyFromText),
                choice (eq::hpSlope, " - highpass slope"),
                choice (eq::lpSlope, " - lowpass slope"),
                floatParameter (prefix + eq::bell1Freq, pathName + " - bell 1 freq", frequency(), 320.0f, "Hz", frequencyText, frequencyFromText),
                floatParameter (prefix + eq::bell1Gain, pathName + " - bell 1 gain", gain(), 0.0f, "dB", decibelsText),
                floatParameter (prefix + eq::bell1Q, pathName + " - bell 1 q", q(), 0.9f),
                floatParameter (prefix + eq::bell2Freq, pathName + " - bell 2 freq", frequency(), 1250.0f, "Hz", frequencyText, frequencyFromText),
                floatParameter (prefix + eq::bell2Gain, pathName + " - bell 2 gain", gain(), 0.0f, "dB", decibelsText),
                floatParameter (prefix + eq::bell2Q, pathName + " - bell 2 q", q(), 0.9f),
                boolParameter (prefix + eq::on, pathName + " - on", true),
                floatParameter (prefix + eq::hpRes, pathName + " - highpass res", q(), butterworthQ),
                floatParameter (prefix + eq::lpRes, pathName + " - lowpass res", q(), butterworthQ),
                floatParameter (prefix + eq::hpShelf, pathName + " - highpass shelf", gain(), 0.0f, "dB", decibelsText),
                floatParameter (prefix + eq::lpShelf, pathName + " - lowpass shelf", gain(), 0.0f, "dB", decibelsText));
}

/** Every parameter, new objects in the order the host sees them. */
ParameterList createParameters()
{
    namespace eq = qfn::ids::eq;
    ParameterList list;
    addGlobalParameters (list);
    addEqPathParameters (list, eq::inPath, "eq wet in");
    addEqPathParameters (list, eq::outPath, "eq wet out");
    addEqPathParameters (list, eq::dryPath, "eq dry");
    return list;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    auto parameters = createParameters();
    Layout layout;
    layout.add (parameters.items.begin(), parameters.items.end());
    return layout;
}

const juce::StringArray& getSavedParameterIds()
{
    static const juce::StringArray ids = []
    {
        using namespace qfn::ids;
        juce::StringArray list { wdWide, buzz, disp, dispFreq, shift, shiftFreq, knub, dryWet, tsAmount, tsSpeed,
                                 inGain, outGain, inHp, inLp, outHp, outLp, bypass, softClip,
                                 inHpSlope, inLpSlope, outHpSlope, outLpSlope, mix, dryGain, shiftSync,
                                 inEq1Freq, inEq1Gain, inEq1Q, inEq2Freq, inEq2Gain, inEq2Q,
                                 outEq1Freq, outEq1Gain, outEq1Q, outEq2Freq, outEq2Gain, outEq2Q,
                                 inEqOn, outEqOn, fuzzToneOn, fuzzToneFreq, fuzzToneWidth,
                                 inHpRes, inLpRes, outHpRes, outLpRes, inHpShelf, inLpShelf, outHpShelf, outLpShelf,
                                 dispOn, shiftOn, tsOn, tight, tightOn };

        // The dry path mirrors the input path: "in_hp" -> "dry_hp". The mirror of "in_gain" is the
        // DRY level "dry_gain", already in the list; it is kept twice, which is harmless.
        const auto numBaseIds = list.size();
        for (int i = 0; i < numBaseIds; ++i)
            if (list[i].startsWith ("in_"))
                list.add (eq::dryPath + list[i].substring (2));

        // A parameter added to the layout since is saved too, after all of these.
        for (const auto& parameter : createParameters().items)
            list.addIfNotAlreadyThere (parameter->getParameterID());

        return list;
    }();
    return ids;
}
} // namespace qfn
