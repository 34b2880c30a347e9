#include "chains/BuzzChainRecipe.h"

#include "chains/BuzzChain.h"

namespace qfn
{
namespace
{
constexpr float percent = 100.0f;

// The module's "filterWidth" receives 40 times the record's width. Its range ends at 2.5, so both
// erosions store 2.5, which puts them in their saturated-noise mode.
constexpr float erosionWidthScale = 40.0f;

using qfn::PrefixedWriter;

// Band type codes of the wide and buzz designs (applyWideEqSettings maps them to the module's choices).
constexpr int lowCut48 = 0, lowCut12 = 1, peak = 3, highShelf = 5, highCut12 = 6;
constexpr int stereo = 0;
constexpr float unscaled = 1.0f;
constexpr float neutralQ = 0.707107f;

// The high shelf every buzz equaliser shares, and the three bands each leaves off.
constexpr EqBandSettings airShelf { true, highShelf, 18478.26f, -0.3297f, neutralQ };
constexpr EqBandSettings unusedPeak100 { false, peak, 100.0f, 0.0f, neutralQ };
constexpr EqBandSettings unusedPeak10k { false, peak, 10000.0f, 0.0f, neutralQ };
constexpr EqBandSettings unusedPeak5k { false, peak, 5000.0f, 0.0f, neutralQ };
constexpr EqBandSettings unusedHighCut { false, highCut12, 18000.0f, 0.0f, neutralQ };

//                                  on    type       freq       gainDb    q
constexpr EqSettings c0Eq { { { { true, lowCut12,  1347.477f, 0.0f,     0.510819f },
                                { true, peak,      200.0f,    0.0f,     neutralQ },
                                { true, peak,      4740.127f, 2.1074f,  neutralQ },
                                airShelf, unusedPeak100, unusedPeak10k, unusedPeak5k,
                                { true, highCut12, 19775.56f, 0.0f,     0.1f } } },
                            stereo, 0.0f, unscaled, true };

// Band 8 lies above the module's 20 kHz ceiling: it stores 20000.
constexpr EqSettings c2Eq { { { { true, lowCut12,  2447.752f, 0.0f,     0.784609f },
                                { true, lowCut48,  695.8232f, 0.0f,     0.362375f },
                                { true, peak,      3912.558f, -7.8099f, neutralQ },
                                airShelf, unusedPeak100, unusedPeak10k, unusedPeak5k,
                                { true, highCut12, 20636.99f, 0.0f,     0.1f } } },
                            stereo, 0.0f, unscaled, true };

constexpr EqSettings c3FirstEq { { { { true, lowCut48, 284.2038f, 0.0f, 0.720073f },
                                     { true, peak,     200.0f,    0.0f, neutralQ },
                                     { true, peak,     999.9998f, 0.0f, neutralQ },
                                     airShelf, unusedPeak100, unusedPeak10k, unusedPeak5k, unusedHighCut } },
                                 stereo, 0.0f, unscaled, true };

constexpr EqSettings c3LastEq { { { { true, lowCut12, 958.0334f, 0.0f, 0.720073f },
                                    { true, peak,     200.0f,    0.0f, neutralQ },
                                    { true, peak,     999.9998f, 0.0f, neutralQ },
                                    airShelf, unusedPeak100, unusedPeak10k, unusedPeak5k, unusedHighCut } },
                                stereo, 0.0f, unscaled, true };

//                                       channel width mono   bassMono bassMonoFreq gain  phaseL phaseR mute   dc     balance
constexpr UtilitySettings c0Utility   { 1,      1.0f, false, false,   120.0f,      1.0f, true,  true,  false, false, 0.0f };
constexpr UtilitySettings c2Utility   { 1,      1.0f, false, false,   120.0f,      1.0f, false, false, false, false, 0.0f };

//                                         noise freq       amount     filterWidth
constexpr ErosionSettings c2Erosion      { 1,    3950.917f, 36.43665f, 2.5f };
constexpr ErosionSettings innerErosion   { 1,    8181.138f, 0.0f,      1.895852f }; // amount follows the branch level
} // namespace

void applyBuzzUtilitySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const UtilitySettings& settings)
{
    qfn::writeUtilitySettings (tree, prefix, settings, qfn::gainToDecibelsFloored);
}

void applyErosionSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const ErosionSettings& settings)
{
    const PrefixedWriter write { tree, prefix };
    write ("freq", settings.freq);
    write ("amount", settings.amount);
    write ("filterWidth", settings.filterWidth * erosionWidthScale);
    write ("noiseBlend", settings.noise != 0 ? percent : 0.0f);
    write ("stereoWidth", percent);
    write ("dryWet", percent); // the erosion's layout has no dry/wet: skipped
}

void applyNoiseModulatorSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    const PrefixedWriter write { tree, prefix };
    write ("bands", 3.0f);
    write ("rangeLo", 20.000002f); // Hz
    write ("rangeHi", 17999.996f); // Hz
    write ("width", 200.0f);       // beyond the range: 100 is stored
    write ("attack", 1.0f);        // ms
    write ("release", 10.0f);      // ms
    write ("output", 7.0f);        // dB
    write ("dryWet", 100.0f);
}

void applyReduxSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    const PrefixedWriter write { tree, prefix };
    write ("rate", 40000.0f); // Hz, beyond the range: 27000 is stored
    write ("jitter", 0.0f);
    write ("bits", 5.0f);
    write ("shape", 100.0f);
    write ("dcShift", 0.0f);
    write ("preOn", 0.0f);
    write ("postOn", 0.0f);
    write ("postOct", 0.0f);
    write ("dryWet", 100.0f);
}

void applyBuzzSaturatorSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    constexpr int digitalClip = 5; // the module's own curve index, not a record code
    constexpr int hardClip = 2;

    const PrefixedWriter write { tree, prefix };
    write ("drive", 36.0f); // dB, the top of the range
    write ("curve", (float) digitalClip);
    write ("output", -9.1428566f); // dB
    write ("dryWet", 100.0f);
    write ("postClip", (float) hardClip);
    write ("colorOn", 1.0f);
    write ("colorFreq", 67.423027f); // Hz
    write ("colorWidth", 100.0f);
    write ("bassThresh", -50.0f); // dB, the bottom of the range
    write ("amtLo", 0.0f);
    write ("amtHi", 7.6999998f);
    write ("wsDrive", 100.0f);
    write ("wsLinear", 50.0f);
    write ("wsCurve", 0.0f);
    write ("wsDepth", 0.0f);
    write ("wsDamp", 0.0f);
    write ("wsPeriod", 0.0f);
}

void applyDynamicTubeSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    constexpr int modelB = 1;

    const PrefixedWriter write { tree, prefix };
    write ("tubeModel", (float) modelB);
    write ("drive", 1.0f);
    write ("bias", 100.0f);
    write ("tone", 0.968254f);
    write ("envelope", 0.0f);
    write ("attack", 5.0f);   // ms
    write ("release", 35.0f); // ms
    write ("output", 0.0f);   // dB
    write ("dryWet", 100.0f);
}

void loadBuzzChainRecipe (juce::AudioProcessorValueTreeState& tree)
{
    namespace prefix = qfn::buzzPrefix;
    applyNoiseModulatorSettings (tree, prefix::noiseModulator);
    applyWideEqSettings (tree, prefix::c0Eq, c0Eq);
    applyBuzzUtilitySettings (tree, prefix::c0Util, c0Utility);
    applyReduxSettings (tree, prefix::redux);
    applyErosionSettings (tree, prefix::c2Erosion, c2Erosion);
    applyBuzzSaturatorSettings (tree, prefix::c2Saturator);
    applyBuzzUtilitySettings (tree, prefix::c2Util, c2Utility);
    applyWideEqSettings (tree, prefix::c2Eq, c2Eq);
    applyDynamicTubeSettings (tree, prefix::tube);
    applyWideEqSettings (tree, prefix::c3FirstEq, c3FirstEq);
    applyErosionSettings (tree, prefix::innerErosion, innerErosion);
    applyWideEqSettings (tree, prefix::c3LastEq, c3LastEq);
}
} // namespace qfn
