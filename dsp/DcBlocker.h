#pragma once

namespace qfn::dsp
{
/** One-pole, one-zero DC blocker, y[n] = c y[n-1] + x[n] - x[n-1], with c = 1 - 2 pi fc / fs
    (the small-angle pole placement for a cutoff fc). One per channel. */
class DcBlocker
{
public:
    /** Sets the rate (Hz, the owner passes its own fallback when not positive) and the coefficient,
        clamped to 0 .. 0.999999. cutoffHz must be set first. */
    void prepare (double newSampleRate) noexcept;

    float processSample (float x) noexcept
    {
        const auto y = coefficient * y1 + (x - x1);
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = y1 = 0.0f; }

    double sampleRate = 44100.0;
    float cutoffHz = 5.0f;         // Hz, set by the owner (5 or 15)
    float coefficient = 0.99935f;
    float x1 = 0.0f;               // previous input
    float y1 = 0.0f;               // previous output
};
} // namespace qfn::dsp
