/*
 * Builds test signals (sine, impulse, noise, drum pattern, silence) as fresh buffers, measures
 * buffers (RMS in dB, peak, largest step, finiteness, one DFT bin, first differing sample) and
 * writes a buffer to a WAV file. Noise and drums draw from a Mersenne Twister seeded by the
 * caller, so each seed gives the same buffer on every run. drums relies on peak to scale its
 * result, so it must stay in step with how peak measures.
 */
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>

namespace qfn::test
{
juce::AudioBuffer<float> sine (double frequencyHz, double sampleRate, int numSamples, int numChannels, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const auto phaseStep = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    for (int n = 0; n < numSamples; ++n)
    {
        // The phase comes from n directly rather than being accumulated, so long buffers gather no
        // rounding drift.
        const auto value = amplitude * (float) std::sin (phaseStep * n);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, n, value);
    }
    return buffer;
}

juce::AudioBuffer<float> impulse (int numSamples, int numChannels, int position)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A newly built AudioBuffer holds undefined samples, so it is cleared before the impulse is
    // set.
    buffer.clear();
    // `position` must lie in [0, numSamples); nothing checks it here beyond setSample's own
    // assertion.
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, position, 1.0f);
    return buffer;
}

juce::AudioBuffer<float> noise (int numSamples, int numChannels, std::uint32_t seed, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    // Channels draw one after another from the same generator, so channel 1 continues where
    // channel 0 stopped and the channels differ.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, distribution (generator));
    return buffer;
}

juce::AudioBuffer<float> drums (double sampleRate, int numSamples, int numChannels, std::uint32_t seed, float amplitude)
{
    constexpr double beatSeconds = 0.5; // 120 bpm
    constexpr double kickStartHz = 150.0, kickEndHz = 50.0, kickGlideSeconds = 0.05, kickDecaySeconds = 0.12;
    constexpr double snareBodyHz = 190.0, snareDecaySeconds = 0.09;
    constexpr double hatDecaySeconds = 0.025;
    constexpr double hatRightGain = 1.0, hatLeftGain = 0.7;

    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);

    double kickPhase = 0.0;
    float previousHatNoise = 0.0f;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto t = n / sampleRate;
        // For t = 1.3 s this gives beat 2, 0.3 s since the beat and fmod (1.3, 0.25) = 0.05 s
        // since the eighth.
        const auto beat = (int) (t / beatSeconds);
        const auto sinceBeat = t - beat * beatSeconds;
        const auto sinceEighth = std::fmod (t, 0.5 * beatSeconds);

        // Kick: exponential glide of the frequency, integrated into the phase.
        const auto kickHz = kickEndHz + (kickStartHz - kickEndHz) * std::exp (-sinceBeat / kickGlideSeconds);
        // The phase is reset on the first sample of each beat, so every kick starts from zero;
        // between resets it accumulates the gliding frequency one sample at a time.
        kickPhase = sinceBeat * sampleRate < 1.0 ? 0.0 : kickPhase + juce::MathConstants<double>::twoPi * kickHz / sampleRate;
        const auto kick = std::sin (kickPhase) * std::exp (-sinceBeat / kickDecaySeconds);

        // Zero-based beats 1 and 3 are the second and fourth of each bar.
        const auto snareEnvelope = (beat % 2 == 1) ? std::exp (-sinceBeat / snareDecaySeconds) : 0.0;
        // The snare noise is drawn on every sample, even where its envelope is zero, so the hat's
        // draws fall at the same places in the sequence whatever the pattern.
        const auto snareNoise = white (generator);
        const auto snare = snareEnvelope * (0.6 * snareNoise + 0.4 * std::sin (juce::MathConstants<double>::twoPi * snareBodyHz * sinceBeat));

        // A first difference tilts the noise towards the top octaves.
        const auto hatNoise = white (generator);
        // The 0.5 keeps the difference of two values in [-1, 1] within [-1, 1].
        const auto hat = 0.5 * (hatNoise - previousHatNoise) * std::exp (-sinceEighth / hatDecaySeconds);
        previousHatNoise = hatNoise;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Odd channels (the right one in a stereo pair) take the full hat gain and even ones
            // 0.7.
            const auto hatGain = (ch % 2 == 1) ? hatRightGain : hatLeftGain;
            buffer.setSample (ch, n, (float) (0.8 * kick + 0.5 * snare + 0.3 * hatGain * hat));
        }
    }

    // A buffer with nothing above zero, such as one of no samples, is left unscaled instead of
    // being divided by zero.
    if (const auto largest = peak (buffer); largest > 0.0f)
        buffer.applyGain (amplitude / largest);
    return buffer;
}

juce::AudioBuffer<float> silence (int numSamples, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    return buffer;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    // A negative length means up to the end of the buffer.
    if (length < 0)
        length = buffer.getNumSamples() - start;
    double sum = 0.0;
    for (int n = start; n < start + length; ++n)
        sum += (double) buffer.getSample (channel, n) * buffer.getSample (channel, n);
    // An empty range gives an RMS of 0 and so -inf dB.
    const auto rms = length > 0 ? std::sqrt (sum / length) : 0.0;
    return rms > 0.0 ? 20.0 * std::log10 (rms) : -std::numeric_limits<double>::infinity();
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result = std::max (result, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return result;
}

float largestStep (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    // Steps are taken only within each channel, starting at the second sample, so a buffer shorter
    // than two samples gives 0.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 1; n < buffer.getNumSamples(); ++n)
            result = std::max (result, std::abs (buffer.getSample (ch, n) - buffer.getSample (ch, n - 1)));
    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return false;
    return true;
}

double magnitudeDbAt (const float* impulseResponse, int length, double frequencyHz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    // Evaluates H(w) = sum h[n] e^{-jwn} at one angular frequency; 10 log10 of the power equals 20
    // log10 of the magnitude, and an all-zero response gives -inf.
    const auto w = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    for (int n = 0; n < length; ++n)
    {
        re += impulseResponse[n] * std::cos (w * n);
        im -= impulseResponse[n] * std::sin (w * n);
    }
    return 10.0 * std::log10 (re * re + im * im);
}

int firstDifference (const float* a, const float* b, int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
        if (std::memcmp (a + n, b + n, sizeof (float)) != 0)
            return n;
    return -1;
}

void writeArtifact (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& name)
{
    // A relative path, from the environment or the default, is resolved against the working
    // directory.
    const auto folderPath = juce::SystemStats::getEnvironmentVariable ("KNUB_TEST_ARTIFACTS", "build/test-artifacts");
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderPath);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".wav");
    // A JUCE file output stream writes on after an existing file's contents, so an earlier
    // artifact of the same name is deleted first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    if (auto stream = file.createOutputStream())
        if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (stream.get(), sampleRate,
                                                                                 (unsigned) buffer.getNumChannels(), 32, {}, 0) })
        {
            // Released only once the writer exists; if creating it fails, the unique_ptr still
            // deletes the stream.
            stream.release(); // the writer owns the stream now
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
}
} // namespace qfn::test
