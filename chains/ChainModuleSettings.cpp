/*
 * Turns the macro chains' plain settings records into writes of each module's hidden parameters.
 * Writes go through a PrefixedWriter over the tree and the module prefix, so each one reaches
 * setParameterPlain as prefix + local ID. Along the way, fractions become percent, linear gains
 * pass through gainToDecibelsFloored, and a few values are limited or remapped before writing.
 * writeEqSettings serves several designs through its typeIndex callback. applyMultibandSettings
 * writes the global fields, then hands each band to applyMultibandBandSettings.
 */
#include "chains/ChainModuleSettings.h"

#include "processor/ParameterHandle.h"

#include <cmath>

namespace qfn
{
namespace
{
using qfn::onOff;
using qfn::PrefixedWriter;

constexpr float percent = 100.0f;

// Drum-bus damping: the "damp" position runs on a log-frequency scale from the open corner (0) to
// the darkest one (100).
constexpr float dampOpenHz = 18000.0f;
constexpr float dampClosedHz = 250.0f;

// Limits the corner to 250..18000 Hz first, so both logs stay finite. Example: 18000 Hz gives 0,
// 250 Hz gives 100, and their geometric middle, about 2121 Hz, gives 50.
float dampPositionFor (float dampHz) noexcept
{
    const auto f = juce::jlimit (dampClosedHz, dampOpenHz, dampHz);
    const auto position = percent * (std::log (dampOpenHz) - std::log (f)) / (std::log (dampOpenHz) - std::log (dampClosedHz));
    // Keeps rounding in the log ratio from leaving 0..100.
    return juce::jlimit (0.0f, percent, position);
}

// Saturator drive limits in dB; one instance of the knub chain is held to a gentler drive.
constexpr float maxSaturatorDriveDb = 36.0f;
constexpr float gentleSaturatorDriveDb = 6.0f;
// Compared with the whole prefix in applySaturatorSettings, so no other saturator instance gets
// the 6 dB cap.
constexpr auto gentleSaturatorPrefix = "r1_sat1_";
constexpr float minSaturatorOutputDb = -36.0f, maxSaturatorOutputDb = 24.0f;

// The multiband module's time range.
constexpr float minMultibandTime = 10.0f, maxMultibandTime = 1000.0f;

// Chorus delay floor in ms: the module's delay range starts there.
constexpr float minChorusDelayMs = 1.0f;
} // namespace

float gainToDecibelsFloored (float gain) noexcept
{
    // Written as a negated comparison so that zero, negative gains and NaN all take the floor,
    // since each compares false; log10 of them would be -inf or NaN.
    if (! (gain > 0.0f))
        return settingsFloorDb;

    // Example: a gain of 0.5 gives about -6.02 dB, while 0.01 gives -40 and is raised to -36.
    return std::fmax (20.0f * std::log10 (gain), settingsFloorDb);
}

void qfn::PrefixedWriter::operator() (const char* localId, float plainValue) const
{
    // Builds a new juce::String for every write; the lookup and the range handling belong to
    // setParameterPlain.
    setParameterPlain (tree, prefix + localId, plainValue);
}

void writeEqSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& settings,
                           int (*typeIndex) (int) noexcept)
{
    // IDs count bands from 1 while the array counts from 0: n = 3 writes prefix + "band3_on" and
    // so on from bands[2].
    for (int n = 1; n <= (int) settings.bands.size(); ++n)
    {
        const auto& band = settings.bands[(size_t) (n - 1)];
        const auto bandPrefix = prefix + "band" + juce::String (n) + "_";
        const PrefixedWriter write { tree, bandPrefix };
        write ("on", onOff (band.on));
        // The record's code becomes the module's choice index through the caller's mapping.
        write ("type", (float) typeIndex (band.type));
        write ("freq", band.freq);
        // Example: a gainScale of 0.5 turns a 6 dB band into 3 dB.
        write ("gain", band.gainDb * settings.gainScale);
        write ("q", band.q);
    }

    // The module-wide fields come only after all eight bands.
    const PrefixedWriter write { tree, prefix };
    write ("mode", (float) settings.mode);
    write ("outGain", settings.outGain);
    write ("adaptiveQ", onOff (settings.adaptiveQ));
}

// The identity mapping is a captureless lambda, so it converts to the plain function pointer
// writeEqSettings takes.
void applyEqSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& settings)
{
    // The knub design's type codes are the equaliser's own choice indices.
    qfn::writeEqSettings (tree, prefix, settings, [] (int code) noexcept { return code; });
}

void applyChorusSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const ChorusSettings& settings)
{
    const PrefixedWriter write { tree, prefix };
    write ("mode", (float) settings.mode);
    write ("rate", settings.rate);
    write ("amount", settings.amount * percent);
    write ("feedback", settings.feedback * percent);
    write ("fbInvert", onOff (settings.fbInvert));
    // A delay under 1 ms is raised to 1, where the module's range starts.
    write ("delayMs", std::fmax (settings.delayMs, minChorusDelayMs));
    // A tap count of 1 writes 0 and 2 writes 1. Counts of 0 or less write 0, and 3 or more write
    // 1.
    write ("tapCount", (float) juce::jlimit (0, 1, settings.tapCount - 1)); // choice "1 Tap", "2 Taps"
    write ("hpEnable", onOff (settings.hpEnable));
    write ("hpFreq", settings.hpFreq);
    write ("width", settings.width * percent);
    write ("warmth", settings.warmth * percent);
    write ("output", qfn::gainToDecibelsFloored (settings.outputGain));
    write ("dryWet", settings.dryWet * percent);
}

void applyOverdriveSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    const PrefixedWriter write { tree, prefix };
    write ("drive", 9.523809f);
    write ("tone", 50.0f);
    write ("dynamics", 0.0f);
    write ("bpFreq", 1063.0449f); // Hz
    write ("bpBw", 9.0f);         // octaves
    write ("dryWet", 7.874016f);
}

void applyDrumBussSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                            const DrumBussSettings& settings, float outputOffsetDb)
{
    const PrefixedWriter write { tree, prefix };
    write ("trim", qfn::gainToDecibelsFloored (settings.trimGain));
    write ("comp", onOff (settings.comp));
    // Example: a drive fraction of 1.2 is limited to 100.
    write ("drive", juce::jlimit (0.0f, percent, settings.drive * percent));
    write ("distType", (float) settings.distType);
    write ("distortionMode", (float) settings.distortionMode);
    write ("crunch", settings.crunch * percent);
    write ("damp", dampPositionFor (settings.dampHz));
    write ("transients", settings.transients * percent);
    write ("boom", settings.boom * percent);
    write ("freq", settings.boomFreq);
    write ("decay", settings.decay * percent);
    write ("boomAudition", onOff (settings.boomAudition));
    write ("dryWet", settings.dryWet * percent);
    // The offset is added after the floor, so a gain of 0 with an offset of -6 writes -42 and
    // leaves the final limit to the parameter's range.
    write ("output", qfn::gainToDecibelsFloored (settings.outputGain) + outputOffsetDb);
}

void applyMultibandSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const MultibandSettings& settings)
{
    const PrefixedWriter write { tree, prefix };
    write ("crossLow", settings.crossLow);
    write ("crossHigh", settings.crossHigh);
    write ("amount", settings.amount);
    // Example: a record time of 5 writes 10.
    write ("time", juce::jlimit (minMultibandTime, maxMultibandTime, settings.time));
    write ("output", settings.output);
    write ("detection", onOff (settings.detection));
    write ("softKnee", onOff (settings.softKnee));
    write ("scEnable", 0.0f); // the records describe no side-chain

    // Band prefixes extend the module prefix, such as prefix + "low_".
    applyMultibandBandSettings (tree, prefix + "low_", settings.low);
    applyMultibandBandSettings (tree, prefix + "mid_", settings.mid);
    applyMultibandBandSettings (tree, prefix + "high_", settings.high);
}

void applyMultibandBandSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& bandPrefix,
                                 const MultibandBandSettings& settings)
{
    const PrefixedWriter write { tree, bandPrefix };
    write ("belowThr", settings.belowThr);
    write ("belowRatio", settings.belowRatio);
    write ("aboveThr", settings.aboveThr);
    write ("aboveRatio", settings.aboveRatio);
    write ("attack", settings.attack);
    write ("release", settings.release);
    write ("inputDb", settings.inputDb);
    write ("outputDb", settings.outputDb);
}

int saturatorCurveIndex (int recordCode) noexcept
{
    // Record codes list the curves as Analog Clip, Soft Sine, Bass Shaper, Medium, Hard, Sinoid Fold,
    // Digital Clip, Waveshaper; the module's choice has Bass Shaper last.
    static constexpr int choiceForCode[] = { 0, 1, 7, 2, 3, 4, 5, 6 };
    // Out-of-range codes are limited to 0..7 before indexing. Example: code 2 ("Bass Shaper")
    // gives choice 7, and code 6 ("Digital Clip") gives 5.
    return choiceForCode[juce::jlimit (0, 7, recordCode)];
}

void applySaturatorSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const SaturatorSettings& settings)
{
    // Limited before the gentle cap. Example: 20 dB writes 6 for "r1_sat1_" but 20 elsewhere, and
    // -3 dB writes 0.
    auto driveDb = juce::jlimit (0.0f, maxSaturatorDriveDb, settings.driveDb);
    if (prefix == gentleSaturatorPrefix) // exact, case-sensitive
        driveDb = std::fmin (driveDb, gentleSaturatorDriveDb);

    const PrefixedWriter write { tree, prefix };
    write ("drive", driveDb);
    write ("curve", (float) saturatorCurveIndex (settings.curve));
    write ("colorOn", onOff (settings.colorOn));
    write ("colorFreq", settings.colorFreq);
    write ("colorWidth", settings.colorWidth);
    write ("output", juce::jlimit (minSaturatorOutputDb, maxSaturatorOutputDb, settings.outputDb));
    write ("dryWet", settings.dryWet * percent);
}
} // namespace qfn
