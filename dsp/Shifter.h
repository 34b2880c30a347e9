#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/LinearRamp.h"
#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qfn::dsp
{
/** Delay-line pitch shifter with a detune spread between the channels.

    Each channel reads its delay line through two taps half a window apart whose delays slide through
    the window; each tap is weighted by a half-sine that is 0 where its delay wraps. A tap whose delay
    grows by 1 - 2^(-x/12) samples per sample replays the input at 2^(-x/12) times its speed, so a
    positive shift x LOWERS the pitch (+12 = one octave down) and a negative shift raises it. The left
    channel is shifted by coarse - spread/2, the right by coarse + spread/2 (spread in cents).

    Parameters under the owner's prefix (see addShifterParameters): "coarse" (semitones, -24..24),
    "spread" (cents, 0..100), "window" (ms, 1..200), "dryWet" (%, equal-power blend). All four glide
    linearly over 20 ms. */
class Shifter : public qfn::Processor
{
public:
    Shifter();

    using qfn::Processor::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer) override;

private:
    friend void bindShifter (Shifter&, juce::AudioProcessorValueTreeState&, const juce::String&);

    /** Per-sample constants derived from the four ramp values. */
    struct ShiftConstants
    {
        float windowSamples, incrementLeft, incrementRight, wetGain, dryGain;
    };

    ShiftConstants computeConstants (float coarse, float spread, float windowMs, float mix) const noexcept;

    std::atomic<float>* coarseParameter = nullptr;
    std::atomic<float>* spreadParameter = nullptr;
    std::atomic<float>* windowParameter = nullptr;
    std::atomic<float>* dryWetParameter = nullptr;

    FractionalDelayLine lineLeft, lineRight;
    float phaseLeft = 0.0f, phaseRight = 0.0f; // window phase, 0 .. below 1

    qfn::LinearRamp coarseRamp, spreadRamp, windowRamp, mixRamp; // semitones, cents, ms, 0..1

    double sampleRate = 44100.0;
};

/** Adds the 4 shifter parameters under the prefix, in the order the module binds them. */
void addShifterParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& prefix);

/** Points the module at its parameters in the tree; missing IDs stay unbound and use fallbacks. */
void bindShifter (Shifter& module, juce::AudioProcessorValueTreeState& state, const juce::String& prefix);
} // namespace qfn::dsp
