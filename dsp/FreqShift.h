#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Processor.h"

#include <array>

namespace qfn::dsp
{
/** Single-sideband frequency shifter.

    Each channel is split at a crossover and at 18 kHz with eighth-order Linkwitz-Riley filters. The
    band between the two splits is turned into an analytic pair by two all-pass chains that differ
    by 90 degrees across the audio band, multiplied with a quadrature oscillator and recombined, so
    every component moves up (positive shift) or down (negative shift) by the same number of hertz.
    The low and top bands pass unshifted through the same all-pass chains, so both paths carry the
    same phase response and sum back flat.

    It has no parameters of its own: the owner writes the public control fields before each block.
    The shift and its level correction glide to new values over 10 ms. */
class FreqShift : public qfn::Processor
{
public:
    //==============================================================================================
    // Control fields, written by the owner before each block.

    /** Shift control on a 0..127 scale, 64 = no shift; negative means none given (counts as 64).
        Values from deadZoneLow up to (not including) deadZoneHigh leave the block untouched. */
    float controlValue = -1.0f;

    static constexpr float deadZoneLow = 63.5f, deadZoneHigh = 64.5f;

    /** The control value that makes a knob position sound: the position itself outside the dead
        zone; inside it, deadZoneHigh from 64 up and 63.49 (just below deadZoneLow) under 64. */
    static float controlOutsideDeadZone (float position) noexcept;

    /** Lower edge of the shifted band in Hz; 0 or less means none given (250 Hz). */
    float crossoverHz = -1.0f;

    /** When useShiftHzOverride is on, the shift in Hz; otherwise the shift follows controlValue as
        1000 g^3 Hz with g = 2 controlValue / 127 - 1 (-1000 Hz at 0, +1000 Hz at 127). */
    float shiftHzOverride = 0.0f;
    bool useShiftHzOverride = false;

    /** While phaseResetRequested is on, every block starts the oscillator of each processed channel
        at resetPhase (radians). The module never clears the request. */
    double resetPhase = 0.0;
    bool phaseResetRequested = false;

    //==============================================================================================
    /** One biquad in transposed direct form II, a0 normalised to 1. Starts as the identity. */
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** A fourth-order Butterworth low- or high-pass as two biquads (Q 0.5411961 and 1.3065630). */
    struct ButterworthPair
    {
        std::array<Biquad, 2> sections;
    };

    /** Integrator states of one eighth-order Linkwitz-Riley filter: the pair run twice, so four
        sections of two states each. */
    struct LinkwitzRileyState
    {
        std::array<std::array<double, 2>, 4> sections {};
    };

    enum class Response
    {
        lowPass,
        highPass
    };

    /** Designs a fourth-order Butterworth pair at frequencyHz, clamped to 10 Hz .. 0.49 sampleRate. */
    static void designButterworthPair (double sampleRate, ButterworthPair& pair, double frequencyHz,
                                       Response response) noexcept;

    /** One sample through the pair twice: an eighth-order Linkwitz-Riley filter (Butterworth squared). */
    static float runLinkwitzRiley8 (float x, const ButterworthPair& pair, LinkwitzRileyState& state) noexcept;

    //==============================================================================================
    FreqShift() noexcept { gainSmoother.setCurrentAndTargetValue (1.0f); }

    /** Rate 0 or less means 48000 Hz; block size and channel count are not used. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;

    /** Clears filter states and oscillator phases; coefficients, ramps and controls stay. */
    void reset() noexcept override;

    using qfn::Processor::process;

    /** Processes channels 0 and 1 in place; further channels are not touched. */
    void process (juce::AudioBuffer<float>& buffer) noexcept override;

private:
    static constexpr size_t chainASections = 13, chainBSections = 12;

    /** A cascade of first-order all-pass sections y[n] = c (x[n] + y[n-1]) - x[n-1]. */
    template <size_t NumSections>
    struct AllPassChain
    {
        std::array<double, NumSections> previousInput {}, previousOutput {};
        double process (double x, const std::array<double, NumSections>& coefficients) noexcept;
    };

    struct ChannelState
    {
        LinkwitzRileyState lowBand, shiftedBandHighPass, shiftedBandLowPass, topBand;
        std::array<AllPassChain<chainASections>, 4> chainA {}; // in-phase, shifted return, unshifted x2
        std::array<AllPassChain<chainBSections>, 4> chainB {}; // quadrature, shifted return, unshifted x2
        double phase = 0.0;                                     // oscillator phase, radians in [0, 2 pi)
    };

    float processSample (ChannelState& channel, float x, double phaseIncrement, float levelCorrection) noexcept;

    /** Two channels in the lanes of two-lane vectors (left in lane 0): the states of ChannelState but
        for the oscillator phase, which stays with the channels. */
    using DoublePair = double __attribute__ ((vector_size (16)));
    using FloatPair = float __attribute__ ((vector_size (8)));

    template <size_t NumSections>
    struct AllPassChainPair
    {
        std::array<DoublePair, NumSections> previousInput {}, previousOutput {};
    };

    struct ChannelPairState
    {
        std::array<std::array<DoublePair, 2>, 4> lowBand {}, shiftedBandHighPass {}, shiftedBandLowPass {}, topBand {};
        std::array<AllPassChainPair<chainASections>, 4> chainA {};
        std::array<AllPassChainPair<chainBSections>, 4> chainB {};
    };

    /** Copies both channels' filter states into pair (toPair) or back from it. */
    static void transferStates (ChannelState& left, ChannelState& right, ChannelPairState& pair, bool toPair) noexcept;

    /** The longest run of samples processPairChunk() takes. */
    static constexpr int pairChunkLength = 32;

    /** The same steps as processSample() for both channels at once, lane by lane the same operations,
        over count (at most pairChunkLength) samples of left and right in place; takes the ramps'
        values and moves the oscillators on as processSample() does. */
    void processPairChunk (ChannelPairState& pair, float* left, float* right, int count) noexcept;

    /** Advances an oscillator phase by the increment and wraps it into [0, 2 pi). */
    static void advancePhase (double& phase, double increment) noexcept;

    double sampleRate = 48000.0;
    ButterworthPair crossoverLowPass, crossoverHighPass, topLowPass, topHighPass;
    std::array<ChannelState, 2> channels {};
    ChannelPairState pairState;    // both channels' filter states while a stereo block runs
    float lastCrossoverHz = -1.0f; // -1 forces a design at the next block
    LinearRamp shiftSmoother;      // Hz
    LinearRamp gainSmoother;       // level correction of the shifted band, linear
};
} // namespace qfn::dsp
