// An equaliser path's fifteen parameters: finding them behind the path prefix, and running the path from them.

#include "processor/EqPathParameters.h"

#include "dsp/ModuleSupport.h"
#include "processor/ButterworthSections.h"
#include "processor/ParameterIds.h"

namespace qfn
{
namespace
{
// Values read for a parameter the tree does not have.
constexpr float fallbackHighPassHz = 20.0f;
constexpr float fallbackLowPassHz = 20000.0f;
// 0 reads through FilterBank::slopeIndex as slope12, the 12 dB/oct edge.
constexpr float fallbackSlope = 0.0f;
// The resonance fallback equals butterworthQ, so a 12 dB/oct edge gets a plain Butterworth Q and
// the 24 and 48 dB/oct cascades get a scale of 1 on their resonant section.
constexpr float fallbackResonance = butterworthQ;
constexpr float fallbackShelfDb = -6.0f;
constexpr float fallbackBellHz = 1000.0f;
constexpr float fallbackBellGainDb = 0.0f;
constexpr float fallbackBellQ = 0.9f;
} // namespace

void EqPathParameters::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& pathPrefix)
{
    namespace eq = qfn::ids::eq;
    // Each ID is the prefix followed by the suffix, for example "dry" + eq::hp; an ID the tree
    // does not know gives a null pointer, which readParameter later replaces by the fallback
    // above.
    const auto find = [&] (const char* suffix) { return tree.getRawParameterValue (pathPrefix + suffix); };
    highPassHz = find (eq::hp);
    lowPassHz = find (eq::lp);
    highPassSlope = find (eq::hpSlope);
    lowPassSlope = find (eq::lpSlope);
    highPassResonance = find (eq::hpRes);
    lowPassResonance = find (eq::lpRes);
    highPassShelfDb = find (eq::hpShelf);
    lowPassShelfDb = find (eq::lpShelf);
    bell1Hz = find (eq::bell1Freq);
    bell1GainDb = find (eq::bell1Gain);
    bell1Q = find (eq::bell1Q);
    bell2Hz = find (eq::bell2Freq);
    bell2GainDb = find (eq::bell2Gain);
    bell2Q = find (eq::bell2Q);
    eqOn = find (eq::on);
}

void processEqPath (juce::AudioBuffer<float>& buffer, const EqPathParameters& v, FilterBank& filters, BellEq& bells,
                    BypassCrossfader& fader) noexcept
{
    using qfn::dsp::readParameter;

    const auto on = v.eqOn == nullptr || qfn::dsp::isOn (v.eqOn->load (std::memory_order_relaxed));
    // When begin reports nothing to run, the filters and bells are neither designed nor advanced
    // and end is not called, so their states stay as they were.
    if (! fader.begin (buffer, on))
        return;

    // Clearing on a fresh activation keeps states left from before the bypass out of the fade-in.
    if (fader.justActivated)
    {
        filters.reset();
        bells.reset();
    }

    // Every value is read again each block, so parameter changes reach the coefficients at block
    // rate; the slopes go through slopeIndex before FilterBank sees them.
    filters.process (buffer, readParameter (v.highPassHz, fallbackHighPassHz), readParameter (v.lowPassHz, fallbackLowPassHz),
                     FilterBank::slopeIndex (readParameter (v.highPassSlope, fallbackSlope)),
                     FilterBank::slopeIndex (readParameter (v.lowPassSlope, fallbackSlope)),
                     readParameter (v.highPassResonance, fallbackResonance), readParameter (v.highPassShelfDb, fallbackShelfDb),
                     readParameter (v.lowPassResonance, fallbackResonance), readParameter (v.lowPassShelfDb, fallbackShelfDb));

    bells.process (buffer,
                   BellBand { readParameter (v.bell1Hz, fallbackBellHz), readParameter (v.bell1GainDb, fallbackBellGainDb),
                              readParameter (v.bell1Q, fallbackBellQ) },
                   BellBand { readParameter (v.bell2Hz, fallbackBellHz), readParameter (v.bell2GainDb, fallbackBellGainDb),
                              readParameter (v.bell2Q, fallbackBellQ) });

    // Pairs with the successful begin above and completes the crossfade on the filtered buffer.
    fader.end (buffer);
}
} // namespace qfn
