#pragma once

#include "dsp/StereoSectionCascade.h"
#include "processor/ButterworthSections.h"
#include "processor/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn
{
/** An equaliser for the side (difference) signal of a stereo buffer: a fourth-order Butterworth-shaped
    low shelf at a movable corner, built from two cascaded second-order shelves whose Q values are the
    fourth-order Butterworth pair (1 / (2 cos (pi/8)) and 1 / (2 cos (3 pi/8))), each taking half of the
    total gain; then a low shelf at 110 Hz and a high shelf at 1200 Hz.

    The mid signal (L + R) / 2 passes untouched: the buffer is rebuilt as L = mid + side', R = mid - side'.
    While all three gains are within 0.005 dB of 0 the equaliser is idle and leaves the buffer alone;
    when it becomes active again its filters start from cleared states. A buffer with fewer than two
    channels passes unchanged. */
struct SideEq
{
    StateVariableFilter shelfA;    // movable low shelf, Q 0.5411961
    StateVariableFilter shelfB;    // movable low shelf, Q 1.3065629
    StateVariableFilter bassShelf; // low shelf at 110 Hz
    StateVariableFilter highShelf; // high shelf at 1200 Hz

    juce::AudioBuffer<float> sideBuffer; // one channel of chunkSize samples: the side signal of one chunk
    int chunkSize = 1024;
    bool armed = false; // true while the equaliser runs
    qfn::dsp::StereoSectionCascade cascade; // the shelves of the chunk being processed

    static constexpr float shelfAQ = qfn::butterworthFourthOrderQ[0];
    static constexpr float shelfBQ = qfn::butterworthFourthOrderQ[1];
    static constexpr float fixedShelfQ = qfn::butterworthQ;
    static constexpr float bassShelfHz = 110.0f;
    static constexpr float highShelfHz = 1200.0f;
    static constexpr float movableShelfInitialHz = 1000.0f;

    /** Gains whose magnitude is at most this many dB count as 0. */
    static constexpr float idleThresholdDb = 0.005f;
};

/** Sets the filters' modes, corners and Q values, prepares them at the sample rate (44100 when not
    positive), sizes the side scratch to max (1, chunkSize) samples and resets. Allocates. */
void sideEqPrepare (SideEq& side, double sampleRate, int chunkSize);

/** Clears the four filters' states and the side scratch, and leaves the equaliser idle. */
void sideEqReset (SideEq& side) noexcept;

/** Equalises the side signal of the buffer's first two channels in place, in chunks of at most the
    prepared chunk size (any length). freqHz is the movable shelves' corner, shelfDb their total gain;
    bassDb and highDb are the gains of the fixed shelves. Gain and corner changes glide over the
    filters' own 5 ms coefficient ramps. Allocates nothing. */
void sideEqProcess (SideEq& side, juce::AudioBuffer<float>& buffer, float freqHz, float shelfDb, float bassDb, float highDb) noexcept;
} // namespace qfn
