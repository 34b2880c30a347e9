#include "chains/KnubChainRecipe.h"

#include <cmath>

namespace qfn
{
namespace
{
// Band type codes of the eight-band equaliser.
constexpr int lowCut48 = 1, peak = 3, highShelf = 5, highCut12 = 6;

// Every band gain of the chain's equalisers is scaled by 100/127: the design's gains are reached at
// the knob's full travel.
constexpr float eqGainScale = 0.787402f;

// The drum busses' output is raised by this offset on top of their linear output gain.
constexpr float drumBussOutputOffsetDb = 6.0f;

// Utility input level of the chain, as a linear gain (about -4.72 dB).
constexpr float utilityInputGain = 0.58047f;

// The four bands every record leaves off at neutral settings.
constexpr EqBandSettings unusedLowCut { false, lowCut48, 121.1374f, 0.0f, 0.784609f };
constexpr EqBandSettings unusedPeak100 { false, peak, 100.0f, 0.0f, 0.707107f };
constexpr EqBandSettings unusedPeak10k { false, peak, 10000.0f, 0.0f, 0.707107f };
constexpr EqBandSettings unusedPeak5k { false, peak, 5000.0f, 0.0f, 0.707107f };
constexpr EqBandSettings unusedHighCut { false, highCut12, 18000.0f, 0.0f, 0.707107f };

constexpr int stereo = 0;

//                                      on     type       freq       gainDb    q
constexpr EqSettings firstEq { { { unusedLowCut,
                                   { false, peak,      296.5838f, -3.3471f, 1.091796f },
                                   { true,  peak,      2609.419f, -5.3306f, 1.091796f },
                                   { true,  highShelf, 4170.971f, -5.0826f, 0.707107f },
                                   unusedPeak100, unusedPeak10k, unusedPeak5k, unusedHighCut } },
                               stereo, 0.0f, eqGainScale, true };

constexpr EqSettings secondEq { { { unusedLowCut,
                                    { true, peak,      302.9745f, -3.3471f, 1.091796f },
                                    { true, peak,      5742.737f, -2.8512f, 1.137733f },
                                    { true, highShelf, 18478.26f, -0.3297f, 0.707107f },
                                    unusedPeak100, unusedPeak10k, unusedPeak5k, unusedHighCut } },
                                stereo, 0.0f, eqGainScale, true };

//                                 mode rate       amount     feedback fbInvert delayMs taps hpEnable hpFreq    width warmth output dryWet
constexpr ChorusSettings chorus { 0,   1.661463f, 0.626984f, 0.0f,    false,   0.0f,   1,   true,    112.441f, 1.0f, 1.0f,  1.0f,  0.07874f };

constexpr int mediumDistortion = 1, softClipMode = 1;

//                                     comp   drive      distType          crunch dampHz    transients boomFreq boom  decay boomAudition trim  output dryWet     distortionMode
constexpr DrumBussSettings firstDrum  { false, 0.396825f, mediumDistortion, 0.0f, 20000.0f, -1.0f,    50.0f,  0.0f, 0.0f, false,       1.0f, 1.0f,  0.393701f, softClipMode };
constexpr DrumBussSettings secondDrum { false, 0.253968f, mediumDistortion, 0.0f, 20000.0f,  0.0f,    50.0f,  0.0f, 0.0f, false,       1.0f, 1.0f,  0.393701f, softClipMode };
constexpr DrumBussSettings lateDrum   { false, 0.246032f, mediumDistortion, 0.0f, 20000.0f, -1.0f,    50.0f,  0.0f, 1.0f, false,       1.0f, 1.0f,  0.393701f, softClipMode };

//                                         belowThr belowRatio  aboveThr aboveRatio attack  release inputDb outputDb
constexpr MultibandBandSettings firstLow  { -80.0f, 1.754386f, -21.75f, 1.0f,      156.0f, 364.0f, 6.0f,   0.0f };
constexpr MultibandBandSettings firstMid   { -80.0f, 1.754386f, -23.25f, 1.0f,      102.0f, 282.0f, 6.0f,   0.0f };
constexpr MultibandBandSettings firstHigh  { -80.0f, 1.754386f, -22.0f,  1.0f,      79.0f,  219.0f, 6.0f,   0.0f };
constexpr MultibandBandSettings sharedLow  { -40.75f, 4.17f,    -33.75f, 66.7f,     47.85f, 282.36f, 5.2f,  10.3f };
constexpr MultibandBandSettings sharedMid  { -41.75f, 4.17f,    -30.25f, 66.7f,     22.36f, 282.36f, 5.2f,  5.7f };
constexpr MultibandBandSettings sharedHigh { -40.75f, 4.17f,    -35.5f,  1000.0f,   13.47f, 131.95f, 5.2f,  10.3f };

//                                       crossLow crossHigh amount  time    output   detection softKnee
constexpr MultibandSettings firstMultiband  { 200.0f, 2000.0f, 78.7f,  100.0f, -6.857f, true, true, firstLow, firstMid, firstHigh };
constexpr MultibandSettings secondMultiband { 88.28f, 2500.0f, 39.37f, 100.0f, 0.0f,    true, true, sharedLow, sharedMid, sharedHigh };
constexpr MultibandSettings lateMultiband   { 88.28f, 2500.0f, 19.69f, 100.0f, 4.95f,   true, true, sharedLow, sharedMid, sharedHigh };

constexpr int softSineCode = 1;

//                                     driveDb    curve         colorOn colorFreq  colorWidth outputDb    dryWet
constexpr SaturatorSettings firstSat  { 9.319992f, softSineCode, true,   999.9999f, 0.3f,      -9.365715f, 0.787402f };
constexpr SaturatorSettings secondSat { 10.03999f, softSineCode, true,   999.9999f, 0.3f,      -10.0f,     0.787402f };
constexpr SaturatorSettings thirdSat  { 10.13715f, softSineCode, true,   999.9999f, 0.3f,      -8.285715f, 0.787402f };
constexpr SaturatorSettings lastSat   { 3.0f,      softSineCode, true,   999.9999f, 0.3f,      -1.428574f, 0.787402f };

void loadUtility (juce::AudioProcessorValueTreeState& tree)
{
    const juce::String prefix ("util_");
    const qfn::PrefixedWriter write { tree, prefix };
    write ("phaseL", 0.0f);
    write ("phaseR", 0.0f);
    write ("channelMode", 0.0f); // "Stereo"
    write ("width", 100.0f);
    write ("midSideMode", 0.0f);
    write ("midSide", 0.0f);
    write ("mono", 0.0f);
    write ("bassMono", 0.0f);
    write ("bassMonoFreq", 120.0f);
    write ("gain", 20.0f * std::log10 (utilityInputGain));
    write ("balance", 0.0f);
    write ("mute", 0.0f);
    write ("dc", 0.0f);
}
} // namespace

const EqSettings knubFirstEqRecipe = firstEq;
const EqSettings knubSecondEqRecipe = secondEq;

void loadKnubChainRecipe (juce::AudioProcessorValueTreeState& tree)
{
    loadUtility (tree);
    applyEqSettings (tree, "r1_eq0_", knubFirstEqRecipe);
    applyOverdriveSettings (tree, "r1_od0_");
    applyDrumBussSettings (tree, "r1_drum0_", firstDrum, drumBussOutputOffsetDb);
    applyDrumBussSettings (tree, "r1_drum1_", secondDrum, drumBussOutputOffsetDb);
    applyMultibandSettings (tree, "r1_mbd1_", firstMultiband);
    applyMultibandSettings (tree, "r1_mbd2_", secondMultiband);
    applySaturatorSettings (tree, "r1_sat0_", firstSat);
    applySaturatorSettings (tree, "r1_sat1_", secondSat); // its drive is held to 6 dB by the setter
    applyEqSettings (tree, "r2_eq0_", knubSecondEqRecipe);
    applyChorusSettings (tree, "r2_chr0_", chorus);
    applySaturatorSettings (tree, "r2_sat0_", thirdSat);
    applyDrumBussSettings (tree, "r2_drum0_", lateDrum, drumBussOutputOffsetDb);
    applyMultibandSettings (tree, "r2_mbd0_", lateMultiband);
    applySaturatorSettings (tree, "r2_sat1_", lastSat);
}
} // namespace qfn
