#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qfn::dsp
{
/** Dual-envelope transient shaper for a stereo signal.

    A fast peak follower is compared with a moving mean-square level over about 25 ms. The excess of
    the fast level over the slow one (in dB) becomes a transient amount between 0 and 1, which is
    shaped by a power curve, gated at low levels and released at a speed-dependent rate. One gain,
    exp (k * amount), is applied to both channels, so the stereo image stays put. A positive amount
    percentage boosts attacks, a negative one cuts them.

    It has no parameter layout of its own: the owner binds it to an amount (percent, -100..100) and
    a speed (percent, 20..500) of its choice with bindTransientShaper(). The settings below are
    public so that the owner can adjust them once after binding; it then calls updateCoefficients(). */
class TransientShaper : public qfn::Processor
{
public:
    //==============================================================================================
    // Settings (levels in dB, times in ms)
    float fastReleaseMs = 0.15f;     // release of the fast peak follower
    float detectLowDb = 6.2123f;     // fast-over-slow excess at which the transient amount starts to rise
    float detectHighDb = 15.1672f;   // excess at which it reaches 1
    float levelFloorDb = -88.8465f;  // floor of both level measurements
    float minimumAmount = 0.014356f; // transient amount that is always applied
    float releaseBaseMs = 3953.5f;   // decay time of the transient amount at a speed of 1 %
    float cutDepthDb = 18.0618f;     // gain at full transient amount and -100 %
    float boostDepthDb = 0.0f;       // gain at full transient amount and +100 %; not above 0: cutDepthDb
    float fastAttackMs = 0.15f;      // attack of the fast peak follower
    float gateLowDb = -48.9576f;     // fast level below which only the minimum amount applies
    float gateHighDb = -43.0f;       // fast level above which the full transient amount applies
    float curvePower = 1.2752f;      // exponent of the amount curve
    float rmsWindowMs = 25.4296f;    // length of the moving mean-square window
    float peakFloorRatio = 0.45f;    // the fast level never falls below this fraction of the peak

    /** Amount and speed (percent) used while the module is not bound. */
    float amountFallback = 0.0f;
    float speedFallback = 100.0f;

    //==============================================================================================
    /** Recomputes the follower and decay coefficients and the window length from the settings, the
        sample rate and the current speed. Call after changing settings; prepare() calls it too. */
    void updateCoefficients() noexcept;

    /** Rate 0 or less means 48000 Hz. Sizes the window ring to half a second. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() noexcept override;

    using qfn::Processor::process;
    void process (juce::AudioBuffer<float>& buffer) noexcept override;

    /** Samples in the mean-square window: 0 before the first prepare(), else 1..ring length. */
    int getWindowLength() const noexcept { return windowLength; }

private:
    friend void bindTransientShaper (TransientShaper&, juce::AudioProcessorValueTreeState&,
                                     const juce::String&, const juce::String&);

    float coefficientFor (float milliseconds) const noexcept;
    float currentAmountPercent() const noexcept;
    float currentSpeedPercent() const noexcept;

    static constexpr int detectionChunk = 64; // samples per pass of process() (stack storage)

    double sampleRate = 48000.0;
    float releaseCoefficient = 0.0f, attackCoefficient = 0.0f, amountReleaseCoefficient = 0.0f;
    float fastEnvelope = 0.0f, smoothedAmount = 0.0f;

    std::vector<float> window; // squared peaks of the last windowLength samples, a ring
    double windowSum = 0.0;    // running sum of the ring, in double so it does not drift
    int windowLength = 0, windowIndex = 0;

    bool primed = false; // once set, the fast follower has been seeded for this run of active blocks

    std::atomic<float>* amountPercent = nullptr;
    std::atomic<float>* speedPercent = nullptr;
    bool bound = false;
    float lastSpeed = 100.0f;
};

/** Binds the shaper to two parameters of the tree: amount (percent) first, then speed (percent).
    An ID the tree lacks leaves a null pointer: amount then reads 0 (no effect), speed 20. Keeps the
    pointers, so the module must not outlive the tree. */
void bindTransientShaper (TransientShaper& shaper, juce::AudioProcessorValueTreeState& state,
                          const juce::String& amountId, const juce::String& speedId);
} // namespace qfn::dsp
