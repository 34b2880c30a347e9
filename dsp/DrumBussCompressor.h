#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/FastMaths.h"

namespace qfn::dsp
{
/** One channel of the drum-bus compressor: a peak detector, a soft knee of power 1.5 and a make-up gain.
    Level and gain use fast polynomial log2 / exp2 instead of library calls. A plain record: the owner writes
    the fields, calls updateThresholds() after changing threshold, knee, mode or make-up, and prepares the
    follower itself. */
class DrumBussCompressor
{
public:
    /** One sample through the compressor; stores the gain change in lastGainChangeDb. */
    float processSample (float x) noexcept;

    /** Recomputes the direction flag, the knee start (linear) and the linear make-up. */
    void updateThresholds() noexcept;

    /** Clears the detector and the last gain change. */
    void reset() noexcept
    {
        follower.reset();
        lastGainChangeDb = 0.0f;
    }

    /** qfn::dsp::fastLog2, the compressor's level measure. */
    static float fastLog2 (float x) noexcept;

    /** qfn::dsp::fastExp2, the compressor's gain (t clamped to -126..126). */
    static float fastExp2 (float t) noexcept;

    EnvelopeFollower follower;      // level detector
    double sampleRate = 44100.0;
    int mode = 0;                   // 0: compress above the threshold
    int detection = EnvelopeFollower::peak;
    float thresholdDb = -12.0f;
    float ratio = 4.0f;
    float slope = 0.75f;            // 1 - 1 / ratio
    float kneeDb = 6.0f;
    float attackMs = 5.0f;
    float releaseMs = 50.0f;
    float makeupDb = 0.0f;
    float lastGainChangeDb = 0.0f;  // 0 below the knee
    bool actsAboveThreshold = true;
    float kneeStart = 0.0f;         // linear amplitude 10^((threshold - knee / 2) / 20)
    float makeupGain = 1.0f;        // linear
};
} // namespace qfn::dsp
