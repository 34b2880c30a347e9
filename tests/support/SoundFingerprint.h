#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>

/** A compact record of how a rendered buffer sounds, for pinning a module's output to figures taken
    from an earlier build of it: per channel the RMS level and the projection of the waveform on a
    fixed pseudo-random sequence. The RMS catches level changes; the projection, which moves by about
    e x RMS when a fraction e of the waveform changes, catches changes of shape or timing that keep
    the level. */
namespace qfn::test
{
struct SoundFingerprint
{
    std::array<double, 2> rms {};        // linear
    std::array<double, 2> projection {}; // sum of y[n] w[n] / sqrt (N), w uniform in [-sqrt 3, sqrt 3] (unit variance)

    static SoundFingerprint of (const juce::AudioBuffer<float>& buffer)
    {
        SoundFingerprint f;
        const auto numSamples = buffer.getNumSamples();
        for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
        {
            std::uint32_t state = 0x9E3779B9u + (std::uint32_t) ch;
            double energy = 0.0, dot = 0.0;
            for (int n = 0; n < numSamples; ++n)
            {
                state = state * 1664525u + 1013904223u;
                const auto w = ((double) (state >> 8) / 8388608.0 - 1.0) * std::sqrt (3.0);
                const auto y = (double) buffer.getSample (ch, n);
                energy += y * y;
                dot += y * w;
            }
            f.rms[(size_t) ch] = std::sqrt (energy / std::max (1, numSamples));
            f.projection[(size_t) ch] = dot / std::sqrt ((double) std::max (1, numSamples));
        }
        return f;
    }

    /** True when each channel's RMS is within relativeTolerance of the reference's and its projection
        within relativeTolerance x the reference RMS. */
    bool matches (const SoundFingerprint& reference, double relativeTolerance) const
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto scale = reference.rms[ch];
            if (std::abs (rms[ch] - reference.rms[ch]) > relativeTolerance * scale
                || std::abs (projection[ch] - reference.projection[ch]) > relativeTolerance * scale)
                return false;
        }
        return true;
    }
};

inline std::ostream& operator<< (std::ostream& stream, const SoundFingerprint& f)
{
    const auto old = stream.precision (9);
    stream << "{ { " << f.rms[0] << ", " << f.rms[1] << " }, { " << f.projection[0] << ", " << f.projection[1] << " } }";
    stream.precision (old);
    return stream;
}
} // namespace qfn::test
