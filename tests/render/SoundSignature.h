#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <iosfwd>
#include <map>
#include <utility>
#include <vector>

namespace qfn::test
{
/** The whole effect's sound, reduced to a table of levels that a change of the DSP's speed must not
    move: each factory preset, and each of KNUB, FUZZ, WIDE and DISP at 25, 50 and 100 % with
    everything else at rest, rendered at 48 kHz in 512-sample blocks on stereo noise and on the drum
    pattern. Per output channel: the energy in the ten octave bands from 31 Hz to 16 kHz and the
    peak; then the energy of the mid (L + R) / 2 and the side (L - R) / 2 signal. All in dB, floored
    at -120 dB so that near-silent bands compare as equal instead of as noise.

    The reference table (tests/render/SoundSignature.csv) is written by the KnubSignature program
    and checked by the render tests. */
class SoundSignature
{
public:
    /** One setting of the effect. An empty preset means: every parameter at its default, then at
        rest, then the macro at its value (plain, 0..127). */
    struct Case
    {
        juce::String name;
        juce::String preset;
        juce::String macro;
        float macroValue = 0.0f;
        int oversamplingOrder = 0;
    };

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int renderSamples = 72000;   // 1.5 s
    static constexpr int analysisSamples = 65536; // the render's last 1.37 s, past the effect's start-up
    static constexpr double floorDb = -120.0;
    static constexpr double levelToleranceDb = 0.05;
    static constexpr double peakToleranceDb = 0.1;

    /** Every case, in table order. */
    static std::vector<Case> cases();

    /** The input signals by name, in table order: "noise" and "drums". */
    static juce::StringArray signalNames();

    /** The figures' names, in column order after the case and signal. */
    static juce::StringArray figureNames();

    /** True for the peak columns, which are held to peakToleranceDb instead of levelToleranceDb. */
    static bool isPeak (int figureIndex);

    /** Renders one case on one signal with a new processor and measures its figures (none when
        the case's preset is missing). */
    static std::vector<double> measure (const Case& c, const juce::String& signalName);

    /** The whole table as CSV: a header, then one row per case and signal. */
    static juce::String renderTable();

    /** Figures by (case name, signal name), read from a table that renderTable wrote. Rows that do
        not parse are left out. */
    using Table = std::map<std::pair<juce::String, juce::String>, std::vector<double>>;
    static Table readTable (const juce::String& csv);
};

/** How a case is named in a test's output. */
void PrintTo (const SoundSignature::Case& c, std::ostream* out);
} // namespace qfn::test
