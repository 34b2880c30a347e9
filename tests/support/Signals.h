#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

/** Test signals and measurements shared by the test program. */
namespace qfn::test
{
/** A sine of the given frequency and peak amplitude on every channel. */
juce::AudioBuffer<float> sine (double frequencyHz, double sampleRate, int numSamples, int numChannels = 2,
                               float amplitude = 0.5f);

/** A unit impulse at sample `position` on every channel. */
juce::AudioBuffer<float> impulse (int numSamples, int numChannels = 2, int position = 0);

/** Silence: every sample zero. */
juce::AudioBuffer<float> silence (int numSamples, int numChannels = 2);

/** Uniform white noise in [-amplitude, amplitude], independent per channel, from a seeded generator. */
juce::AudioBuffer<float> noise (int numSamples, int numChannels = 2, std::uint32_t seed = 1, float amplitude = 0.5f);

/** A drum-like pattern at 120 bpm, the same on every run: a kick on every beat (a sine gliding from
    150 Hz down to 50 Hz, 120 ms decay), a snare on beats 2 and 4 (noise over a 190 Hz body, 90 ms
    decay), a closed hi-hat on every eighth note (differenced noise, 25 ms decay, a little right of
    centre). Scaled so its largest sample is `amplitude`. */
juce::AudioBuffer<float> drums (double sampleRate, int numSamples, int numChannels = 2, std::uint32_t seed = 1,
                                float amplitude = 0.9f);

/** A linear gain in dB (-inf dB for zero). */
inline double gainToDb (double gain) { return 20.0 * std::log10 (gain); }

/** RMS of one channel over [start, start + length), in dB (-inf dB for silence). */
double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);

/** Largest absolute sample over all channels. */
float peak (const juce::AudioBuffer<float>& buffer);

/** Largest step between neighbouring samples of any channel: a click detector. */
float largestStep (const juce::AudioBuffer<float>& buffer);

/** True when every sample of every channel is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** Magnitude in dB of a real impulse response at one frequency (direct DFT evaluation, in double). */
double magnitudeDbAt (const float* impulseResponse, int length, double frequencyHz, double sampleRate);

/** Index of the first sample that differs between two channels, or -1 when they are bit-identical. */
int firstDifference (const float* a, const float* b, int numSamples);

/** Writes the buffer to build/test-artifacts/<name>.wav (or $KNUB_TEST_ARTIFACTS) for listening. */
void writeArtifact (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& name);
} // namespace qfn::test
