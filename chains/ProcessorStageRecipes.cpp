// The fixed recipes of the processor's own hidden stages: outer dynamics, outer equaliser, buzz equaliser.

#include "chains/ProcessorStageRecipes.h"

#include "processor/ParameterHandle.h"

#include <array>

namespace qfn
{
namespace
{
// One hidden-parameter write: the local ID that is appended to a prefix, and the plain value.
struct HiddenValue
{
    const char* localId;
    float value;
};

// Writes the values in list order under prefix + localId. For example, the band loop below passes
// "outer_mbd.low_", so "attack" becomes "outer_mbd.low_attack".
void writeHiddenValues (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                        std::initializer_list<HiddenValue> values)
{
    for (const auto& v : values)
        setParameterPlain (tree, prefix + v.localId, v.value);
}

// Only the values that differ between the three outer bands. Everything else each band writes is
// shared in the loop.
struct OuterBandRecipe
{
    const char* prefix;
    float aboveThresholdDb, aboveRatio, attackMs, releaseMs;
};

// One equaliser band. The type index is written as a float value of the choice parameter.
struct EqBandRecipe
{
    bool on;
    int type; // choice index: 2 "Low Shelf", 3 "Peak", 5 "High Shelf"
    float freqHz, gainDb, q;
};

// Choice indices, named to match the labels listed on EqBandRecipe::type.
constexpr int lowShelf = 2, peak = 3, highShelf = 5;

// Writes the three whole-equaliser settings, then five values for each of the eight bands. The
// std::array size fixes the band count at eight.
void writeEqRecipe (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, bool adaptiveQ,
                    const std::array<EqBandRecipe, 8>& bands)
{
    writeHiddenValues (tree, prefix, { { "mode", 0.0f }, // "Stereo"
                                       { "outGain", 0.0f },
                                       { "adaptiveQ", adaptiveQ ? 1.0f : 0.0f } });
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands[i];
        // Band IDs are 1-based: index 0 writes "band1_" and index 7 writes "band8_", for example
        // "outer_eq.band8_gain". The int cast makes the number print as a plain integer.
        writeHiddenValues (tree, prefix + "band" + juce::String ((int) i + 1) + "_",
                           { { "on", b.on ? 1.0f : 0.0f }, { "type", (float) b.type }, { "freq", b.freqHz },
                             { "gain", b.gainDb }, { "q", b.q } });
    }
}
} // namespace

// Writes the shared settings under "outer_mbd." first, then ten values under each band's prefix.
void loadOuterDynamicsRecipe (juce::AudioProcessorValueTreeState& tree)
{
    // Upward ratio 1 leaves the lower threshold inert; -80 dB ends at the range's -60 dB floor.
    const juce::String prefix ("outer_mbd.");
    writeHiddenValues (tree, prefix, { { "output", 0.0f },
                                              { "time", 100.0f },      // %
                                              { "amount", 50.0f },     // %
                                              { "detection", 1.0f },   // "RMS"
                                              { "softKnee", 1.0f },
                                              { "crossLow", 98.34f },  // Hz
                                              { "crossHigh", 1661.19f },
                                              { "scEnable", 0.0f } });

    // Thresholds are in dB and attack and release in ms. The low band has the slowest timing and
    // the high band the fastest.
    static constexpr OuterBandRecipe bands[] {
        { "low_", -21.0f, 3.56f, 119.99f, 363.86f },
        { "mid_", -22.0f, 2.02f, 80.0f, 282.36f },
        { "high_", -25.0f, 2.53f, 60.0f, 219.12f },
    };
    // Each band is enabled and unsoloed, with 6 dB of input gain and 0 dB of output. For example,
    // this writes 2.02 to "outer_mbd.mid_aboveRatio".
    for (const auto& band : bands)
        writeHiddenValues (tree, prefix + band.prefix, { { "enable", 1.0f },
                                                                { "solo", 0.0f },
                                                                { "inputDb", 6.0f },
                                                                { "outputDb", 0.0f },
                                                                { "belowThr", -80.0f },
                                                                { "belowRatio", 1.0f },
                                                                { "aboveThr", band.aboveThresholdDb },
                                                                { "aboveRatio", band.aboveRatio },
                                                                { "attack", band.attackMs },
                                                                { "release", band.releaseMs } });
}

// Band one is a low shelf near 100 Hz at +4.09 dB. writeEqRecipe adds Stereo mode and 0 dB output
// gain.
void loadOuterEqRecipe (juce::AudioProcessorValueTreeState& tree)
{
    // The gains hold until the KNUB mapping next rewrites all eight from the macro.
    writeEqRecipe (tree, "outer_eq.", true,
                   { { { true, lowShelf, 99.99f, 4.09f, 1.87f },
                       { true, peak, 202.06f, -2.85f, 1.46f },
                       { true, peak, 3516.96f, -2.11f, 0.93f },
                       { true, highShelf, 18478.26f, -0.33f, 0.71f },
                       { true, lowShelf, 100.0f, 0.0f, 0.71f },
                       { true, peak, 600.0f, 0.0f, 0.9f },
                       { true, peak, 180.0f, 0.0f, 1.0f },
                       { true, highShelf, 6000.0f, 0.0f, 0.71f } } });
}

// Adaptive Q is off here, unlike the outer equaliser. The disabled bands still get full settings.
void loadBuzzEqRecipe (juce::AudioProcessorValueTreeState& tree)
{
    // Four flat bands on, the upper four off.
    writeEqRecipe (tree, "buzz_eq.", false,
                   { { { true, lowShelf, 500.0f, 0.0f, 0.71f },
                       { true, peak, 2500.0f, 0.0f, 1.0f },
                       { true, peak, 4000.0f, 0.0f, 1.0f },
                       { true, highShelf, 5000.0f, 0.0f, 0.71f },
                       { false, peak, 1000.0f, 0.0f, 0.71f },
                       { false, peak, 2000.0f, 0.0f, 0.71f },
                       { false, peak, 4000.0f, 0.0f, 0.71f },
                       { false, peak, 8000.0f, 0.0f, 0.71f } } });
}
} // namespace qfn
