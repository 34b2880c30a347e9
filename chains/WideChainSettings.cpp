/*
 * Turns the chain's settings records into parameter writes. Each setter builds a PrefixedWriter
 * over the tree and a module prefix, then writes local IDs one by one. Along the way it converts
 * fractions to percent, switches through onOff, choices to float indices and linear gains to dB.
 * The utility and equaliser setters pass a conversion function into shared writers, so the wide
 * design's -100 dB floor and low-cut numbering fit code other designs also use. The chorus and
 * delay setters write constants only.
 */
#include "chains/WideChainSettings.h"

#include <cmath>

namespace qfn
{
namespace
{
using qfn::onOff;
using qfn::PrefixedWriter;

// Fractions are multiplied by this before writing: a dryWet of 1.0 becomes 100.
constexpr float percent = 100.0f;

// The wide ensemble's output is a linear gain of 2, written in dB and held inside the chorus's
// -24 dB floor.
constexpr float wideChorusOutputGain = 2.0f;
// The linear 2 gives 20 log10 (2), about 6.02 dB, well above this floor, so the fmax in
// applyWideChorusSettings leaves it as is.
constexpr float chorusOutputFloorDb = -24.0f;
} // namespace

float utilityGainToDecibels (float gain) noexcept
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also takes
    // the floor. This keeps log10 away from zero (minus infinity) and negative input.
    if (! (gain > 0.0f))
        return utilityFloorDb;

    // A tiny gain such as 0.000001 gives -120 dB and is raised to -100.
    return std::fmax (20.0f * std::log10 (gain), utilityFloorDb);
}

int wideEqTypeIndex (int recordCode) noexcept
{
    if (recordCode == 0)
        return 1; // "LC 48"
    if (recordCode == 1)
        return 0; // "LC 12"
    return recordCode;
}

void writeUtilitySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                                const UtilitySettings& settings, float (*gainToDb) (float) noexcept)
{
    const PrefixedWriter write { tree, prefix };
    // The conversion is chosen by the caller, so the same writes serve designs with different gain
    // floors.
    write ("gain", gainToDb (settings.gain));
    write ("balance", settings.balance);
    write ("mono", onOff (settings.mono));
    write ("bassMono", onOff (settings.bassMono));
    write ("bassMonoFreq", settings.bassMonoFreq);
    write ("width", settings.width * percent);
    write ("channelMode", 0.0f); // "Stereo": the designs' channel codes describe no routing
    write ("phaseL", onOff (settings.phaseL));
    write ("phaseR", onOff (settings.phaseR));
    write ("mute", onOff (settings.mute));
    write ("dc", onOff (settings.dc));
}

void applyUtilitySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const UtilitySettings& settings)
{
    // Gives the wide design's -100 dB floor to the shared utility writer.
    qfn::writeUtilitySettings (tree, prefix, settings, qfn::utilityGainToDecibels);
}

void applyShifterSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const ShifterSettings& settings)
{
    const PrefixedWriter write { tree, prefix };
    write ("coarse", settings.coarse);
    write ("spread", settings.spread);
    write ("window", settings.window);
    write ("dryWet", settings.dryWet * percent);
}

void applyPhaserFlangerSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix,
                                 const PhaserFlangerSettings& settings)
{
    const PrefixedWriter write { tree, prefix };
    // The writer takes floats, so the choice and the count are cast: mode 1 ("Flanger") is written
    // as 1.0f.
    write ("mode", (float) settings.mode);
    write ("amount", settings.amount * percent);
    write ("modFreq", settings.modFreq);
    write ("modPhaseDeg", settings.modPhaseDeg);
    write ("centerFreq", settings.centerFreq);
    write ("spread", settings.spread * percent);
    write ("notches", (float) settings.notches);
    write ("flangerTime", settings.flangerTime);
    write ("doublerTime", settings.doublerTime);
    write ("feedback", settings.feedback * percent);
    write ("warmth", settings.warmth * percent);
    write ("dryWet", settings.dryWet * percent);
    write ("invertWet", onOff (settings.invertWet));
}

void applyWideChorusSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    const PrefixedWriter write { tree, prefix };
    write ("mode", 1.0f); // "Ensemble"
    write ("rate", 0.833096f); // Hz
    write ("amount", 66.6667f);
    write ("hpEnable", 1.0f);
    write ("hpFreq", 187.8048f); // Hz
    // Evaluates to about 6.0206 dB, since the floor never applies to a gain of 2.
    write ("output", std::fmax (20.0f * std::log10 (wideChorusOutputGain), chorusOutputFloorDb));
    write ("warmth", 0.0f);
    write ("dryWet", 100.0f);
    write ("width", 100.0f);
    write ("feedback", 0.0f);
    write ("fbInvert", 0.0f);
    write ("delayAuto", 0.0f);
    write ("delayMs", 0.0f); // below the range: the module reads its 1 ms minimum
    write ("tapCount", 0.0f); // "1 Tap"
}

void applyWideDelaySettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    const PrefixedWriter write { tree, prefix };
    write ("stereoLink", 0.0f);
    write ("timeL", 15.0f); // ms
    write ("timeR", 20.0f); // ms
    write ("feedback", 0.0f);
    write ("pingPong", 0.0f);
    write ("filterOn", 0.0f);
    write ("filterFreq", 1000.0f); // Hz
    write ("filterWidth", 9.0f);
    write ("smoothing", 0.0f); // "Repitch"
    write ("dryWet", 100.0f);
}

void applyWideEqSettings (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix, const EqSettings& settings)
{
    // The band type goes through wideEqTypeIndex, which swaps codes 0 and 1, before
    // writeEqSettings writes it.
    qfn::writeEqSettings (tree, prefix, settings, qfn::wideEqTypeIndex);
}
} // namespace qfn
