#pragma once

namespace qfn
{
/** The magnitude response of one StateVariableFilter section, designed by the filter's own design
    functions (warpedFrequency, dampingForQ, shelfCorrection, amplitudeForGainDb), so a drawing of it
    follows what the audio path runs.

    The filter is a bilinear-transformed analogue prototype with prewarped g, so its response at a
    probe frequency f is the prototype's at the normalised frequency w = tan (pi f / fs) / g, exactly:
    with D = 1 - w^2 + j k w, the low-pass is 1 / D, the high-pass -w^2 / D, the bell
    (1 - w^2 + j k A^2 w) / D, the low shelf (A^2 - w^2 + j k A w) / D, the high shelf
    (1 - A^2 w^2 + j k A w) / D, and so on for every Mode. */
class SectionResponse
{
public:
    /** Designs the section as StateVariableFilter does for `mode` (a StateVariableFilter::Mode) at
        frequencyHz, q and gainDb (gain only for the shelves and the bell) and the rate in Hz. */
    SectionResponse (int mode, float frequencyHz, float q, float gainDb, double sampleRate) noexcept;

    /** The level in dB at probeHz; probes above 0.499 fs read at 0.499 fs, where the warped axis ends.
        Every term entering the logarithm is floored at 1e-20 (-200 dB in power). */
    float levelDb (float probeHz) const noexcept;

private:
    int mode;
    double sampleRate;
    float g;         // warped frequency, with the shelf correction
    float k;         // damping
    float amplitude; // A = 10^(dB / 40)
};
} // namespace qfn
