/*
 * Renders fixed inputs through the processor for each case and reduces the tail of each render to
 * a row of dB figures. A case is either a factory preset or one macro at a level over rest
 * settings, with an oversampling order. measure produces, for each channel in turn, ten
 * octave-band powers and the peak, then the mid and side powers, in the same order that
 * figureNames lists them. renderTable writes every case with every signal as CSV under a header
 * from figureNames, and readTable parses that text back into a Table keyed by case name and
 * signal.
 */
#include "render/SoundSignature.h"

#include "presets/PresetManager.h"
#include "support/EndToEndSettings.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using qfn::PresetManager;

namespace qfn::test
{
namespace
{
constexpr int numBands = 10;
constexpr double lowestBandCentreHz = 31.25; // octave bands 31.25 Hz .. 16 kHz
const char* const bandNames[numBands] { "31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
constexpr int fftOrder = 16;
static_assert (1 << fftOrder == SoundSignature::analysisSamples);

constexpr float macroLevels[] { 32.0f, 64.0f, 127.0f }; // 25, 50 and 100 % of 0..127
const char* const macroPercents[] { "25", "50", "100" };

constexpr std::uint32_t noiseSeed = 3;
constexpr float noiseAmplitude = 0.5f;
constexpr std::uint32_t drumsSeed = 1;
constexpr float drumsAmplitude = 0.9f;

double powerDb (double meanSquare) noexcept
{
    // The 1e-30 guard keeps log10 away from zero; anything quieter than floorDb is reported as
    // floorDb.
    return std::max (SoundSignature::floorDb, 10.0 * std::log10 (std::max (meanSquare, 1.0e-30)));
}

/** Mean-square level in each octave band of one channel's analysis segment: a Hann-windowed FFT,
    the band's bins summed and scaled by Parseval's theorem, so a sine of amplitude A in a band
    gives A^2 / 2 there. */
std::vector<double> octaveBandPowers (const float* samples)
{
    // n is 65536 (see the static_assert). The buffer is 2n because JUCE's frequency-only transform
    // works in place over twice the FFT size. windowEnergy, the sum of w^2, scales the band sums
    // back to the unwindowed level.
    constexpr int n = SoundSignature::analysisSamples;
    std::vector<float> spectrum ((size_t) (2 * n), 0.0f);
    double windowEnergy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) n);
        spectrum[(size_t) i] = (float) (w * (double) samples[i]);
        windowEnergy += w * w;
    }

    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (spectrum.data(), true);

    std::vector<double> powers ((size_t) numBands, 0.0);
    const auto binHz = SoundSignature::sampleRate / (double) n;
    for (int band = 0; band < numBands; ++band)
    {
        // Octave band edges lie at centre / sqrt(2) and centre * sqrt(2). For band 5 (1 kHz) that
        // is about 707 to 1414 Hz. Bins start at the ceiling of each edge, so each bin belongs to
        // exactly one band; the last index is exclusive and capped at n / 2.
        const auto centre = lowestBandCentreHz * std::exp2 ((double) band);
        const auto first = (int) std::ceil (centre / std::sqrt (2.0) / binHz);
        const auto last = std::min (n / 2, (int) std::ceil (centre * std::sqrt (2.0) / binHz)); // exclusive
        double sum = 0.0;
        for (int k = first; k < last; ++k)
            sum += (double) spectrum[(size_t) k] * (double) spectrum[(size_t) k];
        // The factor 2 adds the mirrored negative frequencies that the one-sided sum leaves out.
        powers[(size_t) band] = 2.0 * sum / ((double) n * windowEnergy);
    }
    return powers;
}

juce::AudioBuffer<float> inputSignal (const juce::String& signalName)
{
    // Fixed seeds and amplitudes, so every measurement of a signal name starts from identical
    // input.
    if (signalName == "drums")
        return qfn::test::drums (SoundSignature::sampleRate, SoundSignature::renderSamples, 2, drumsSeed, drumsAmplitude);
    return qfn::test::noise (SoundSignature::renderSamples, 2, noiseSeed, noiseAmplitude);
}

/** Every user-facing parameter at its default, then the rest settings over them. */
void putAtRest (ProcessorHarness& harness)
{
    // Defaults first, then transparentSettings on top, so a macro case changes only its own macro
    // from a known rest state.
    for (auto* parameter : harness.processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    for (const auto& setting : transparentSettings)
        harness.setNormalised (setting.id, setting.value);
}
} // namespace

std::vector<SoundSignature::Case> SoundSignature::cases()
{
    std::vector<Case> result;
    for (const auto& preset : PresetManager::factoryPresetNames())
        result.push_back ({ "preset " + preset, preset, {}, 0.0f, 0 });

    const std::pair<const char*, const char*> macros[] { { "knub", "KNUB" }, { "buzz", "FUZZ" }, { "wd_wide", "WIDE" }, { "disp", "DISP" } };
    for (const auto& [id, label] : macros)
        for (size_t level = 0; level < std::size (macroLevels); ++level)
            result.push_back ({ juce::String (label) + " " + macroPercents[level] + " %", {}, id, macroLevels[level], 0 });

    // KNUB is where the oversampled saturators are: once more at 4x.
    result.push_back ({ "KNUB 100 % order 2", {}, "knub", 127.0f, 2 });
    return result;
}

juce::StringArray SoundSignature::signalNames()
{
    return { "noise", "drums" };
}

juce::StringArray SoundSignature::figureNames()
{
    juce::StringArray names;
    // 11 names per channel (ten bands plus the peak), then mid and side: 24 in all.
    for (const auto* channel : { "L", "R" })
    {
        for (const auto* band : bandNames)
            names.add (juce::String (channel) + "_" + band);
        names.add (juce::String (channel) + "_peak");
    }
    names.add ("mid");
    names.add ("side");
    return names;
}

bool SoundSignature::isPeak (int figureIndex)
{
    // Decided by position in figureNames, which must stay in the order that measure pushes its
    // figures.
    return figureNames()[figureIndex].endsWith ("_peak");
}

std::vector<double> SoundSignature::measure (const Case& c, const juce::String& signalName)
{
    ProcessorHarness harness;
    if (c.preset.isNotEmpty())
    {
        // An unknown preset gives an empty row. renderTable then writes only the case and signal
        // for it, and readTable skips that line because its field count is wrong.
        if (! harness.processor.presetManager->selectPresetByName (c.preset))
            return {};
    }
    else
    {
        putAtRest (harness);
        harness.set (c.macro, c.macroValue);
        // The DISP macro has its own on switch, which is turned on so that the macro is heard.
        if (c.macro == "disp")
            harness.set ("disp_on", 1.0f);
    }
    // The oversampling order is set before prepare, so prepare sees it.
    harness.processor.setOversamplingOrder (c.oversamplingOrder);
    harness.prepare (sampleRate, blockSize);

    auto buffer = inputSignal (signalName);
    harness.processInBlocks (buffer, blockSize);

    // Only the last analysisSamples of the render are measured.
    const auto start = renderSamples - analysisSamples;
    std::vector<double> figures;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch, start);
        for (const auto power : octaveBandPowers (samples))
            figures.push_back (powerDb (power));
        const auto peak = buffer.getMagnitude (ch, start, analysisSamples);
        // The peak is squared so it shares the power dB scale with the other figures: a peak of
        // 0.5 reads as about -6.02 dB.
        figures.push_back (powerDb ((double) peak * (double) peak));
    }

    double mid = 0.0, side = 0.0;
    const auto* left = buffer.getReadPointer (0, start);
    const auto* right = buffer.getReadPointer (1, start);
    for (int i = 0; i < analysisSamples; ++i)
    {
        // Halves of the sum and the difference, so identical channels give zero side power and a
        // mid power equal to either channel.
        const auto m = 0.5 * ((double) left[i] + (double) right[i]);
        const auto s = 0.5 * ((double) left[i] - (double) right[i]);
        mid += m * m;
        side += s * s;
    }
    figures.push_back (powerDb (mid / analysisSamples));
    figures.push_back (powerDb (side / analysisSamples));
    return figures;
}

juce::String SoundSignature::renderTable()
{
    juce::String csv = "case,signal," + figureNames().joinIntoString (",") + "\n";
    for (const auto& c : cases())
        for (const auto& signalName : signalNames())
        {
            csv << c.name << "," << signalName;
            for (const auto figure : measure (c, signalName))
                csv << "," << juce::String (figure, 3);
            csv << "\n";
        }
    return csv;
}

SoundSignature::Table SoundSignature::readTable (const juce::String& csv)
{
    Table table;
    const auto numFigures = figureNames().size();
    for (const auto& line : juce::StringArray::fromLines (csv))
    {
        const auto fields = juce::StringArray::fromTokens (line, ",", {});
        // A row must carry exactly the figure count plus the case and signal fields; the header
        // and any short row are skipped.
        if (fields.size() != numFigures + 2 || fields[0] == "case")
            continue;

        std::vector<double> figures;
        for (int i = 2; i < fields.size(); ++i)
            figures.push_back (fields[i].getDoubleValue());
        // If a key appears twice, the later line replaces the earlier one.
        table[{ fields[0], fields[1] }] = std::move (figures);
    }
    return table;
}
} // namespace qfn::test
