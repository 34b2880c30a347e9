#pragma once

#include <cstdint>

/** The gain passes of qfn::dsp::MultibandDynamics (level in dB, gain curves, exponential, band
    gain and soft clip), kept apart from the class so that they can be compiled for AVX2 and FMA
    (see VectorPath), where eight lanes hold two band frames at once.

    This header holds only the data the passes read and the entry point: the code itself lives in the
    file built for that instruction set, inside an anonymous namespace, so none of it can stand in for
    code of the same name in a file built for the baseline. */
namespace qfn::dsp::multibandGain
{
/** One threshold's curve per band, each value twice over (lanes 0..3 and 4..7: low, mid, high and
    an idle fourth band whose slope is 0). */
struct Curve
{
    alignas (32) float threshold[8], slope[8], halfKnee[8], inverseTwiceKnee[8], sign[8];
};

/** What the passes need besides the frames. */
struct Settings
{
    Curve above, below;
    alignas (32) float inputGain[8];
    bool withAbove = true, withBelow = true; // a curve flat on every band adds nothing and is left out
    float levelFloor = 0.0f, decibelsPerOctave = 0.0f, octavesPerDecibel = 0.0f, softClipDrive = 0.0f;
};

/** Over numFrames band frames (rounded up to an even count; the arrays must hold that many): turns
    each detected level in levels into the band of delayed with its gain applied and clipped.
    Defined by the file that compiles it for AVX2 and FMA. */
void runAvx2Fma (float* levels, const float* delayed, int numFrames, const Settings& settings) noexcept;
} // namespace qfn::dsp::multibandGain
