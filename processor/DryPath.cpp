// The dry signal of the MIX/DRY blend: its level fitted from the macros, and its own equaliser path.

#include "processor/DryPath.h"

#include "processor/MacroRange.h"

#include <cmath>

namespace qfn
{
namespace
{
// One monomial of the fitted dry level. Each power indexes a table of powers: knub and buzz go up
// to 6 and wide and disp up to 2, which fits the sizes 7, 7, 3 and 3 in autoDryGainDb.
struct DryGainTerm
{
    int knubPower, buzzPower, widePower, dispPower;
    float coefficient;
};

// The fitted dry level (dB): the sum over the terms of coefficient * K^i * B^j * W^l * D^m.
constexpr DryGainTerm dryGainTerms[] = {
    { 0, 0, 0, 0, 0.205177f },
    { 0, 0, 0, 1, -8.255401f },
    { 0, 0, 0, 2, 5.663113f },
    { 0, 0, 1, 0, 10.496347f },
    { 0, 0, 1, 1, 0.38319f },
    { 0, 0, 2, 0, -8.167413f },
    { 0, 1, 0, 0, 0.88147f },
    { 0, 1, 0, 1, 3.912649f },
    { 0, 1, 0, 2, -2.48927f },
    { 0, 1, 1, 0, -0.929631f },
    { 0, 1, 1, 1, -0.072427f },
    { 0, 1, 2, 0, 0.652434f },
    { 0, 2, 0, 0, 1.627895f },
    { 0, 2, 0, 1, 1.043542f },
    { 0, 2, 0, 2, -0.741992f },
    { 0, 2, 1, 0, -3.371967f },
    { 0, 2, 1, 1, -0.180256f },
    { 0, 2, 2, 0, 2.754296f },
    { 0, 3, 0, 0, 103.41901f },
    { 0, 4, 0, 0, -210.79597f },
    { 0, 5, 0, 0, 157.2806f },
    { 0, 6, 0, 0, -41.53927f },
    { 1, 0, 0, 0, -4.994233f },
    { 1, 0, 0, 1, 16.182438f },
    { 1, 0, 0, 2, -11.301493f },
    { 1, 0, 1, 0, -20.412487f },
    { 1, 0, 1, 1, -0.876066f },
    { 1, 0, 2, 0, 15.839912f },
    { 1, 1, 0, 0, -46.211388f },
    { 1, 1, 0, 1, -4.471553f },
    { 1, 1, 0, 2, 2.945751f },
    { 1, 1, 1, 0, 5.740675f },
    { 1, 1, 1, 1, 0.307685f },
    { 1, 1, 2, 0, -4.21654f },
    { 1, 2, 0, 0, -122.1615f },
    { 1, 3, 0, 0, 67.29409f },
    { 1, 4, 0, 0, 33.118687f },
    { 1, 5, 0, 0, -22.40233f },
    { 2, 0, 0, 0, 145.1045f },
    { 2, 0, 0, 1, -8.230274f },
    { 2, 0, 0, 2, 5.809893f },
    { 2, 0, 1, 0, 11.126705f },
    { 2, 0, 1, 1, 0.340772f },
    { 2, 0, 2, 0, -8.739043f },
    { 2, 1, 0, 0, 372.94913f },
    { 2, 2, 0, 0, 212.41818f },
    { 2, 3, 0, 0, -147.86554f },
    { 2, 4, 0, 0, 10.401825f },
    { 3, 0, 0, 0, -646.425f },
    { 3, 1, 0, 0, -958.01044f },
    { 3, 2, 0, 0, -116.998886f },
    { 3, 3, 0, 0, 72.91102f },
    { 4, 0, 0, 0, 1307.1392f },
    { 4, 1, 0, 0, 996.172f },
    { 4, 2, 0, 0, 2.982118f },
    { 5, 0, 0, 0, -1214.8582f },
    { 5, 1, 0, 0, -364.11868f },
    { 6, 0, 0, 0, 420.48325f },
};

// The fitted sum is clamped to -4..14 dB, so extreme macro combinations cannot push the dry level
// past this window.
constexpr float minimumDryGainDb = -4.0f;
constexpr float maximumDryGainDb = 14.0f;

// NaN or infinite macro values read as 0, and the rest are scaled by macroMaximum and clamped to
// 0..1; for example, macroMaximum / 2 gives 0.5.
float normalisedMacro (float value) noexcept
{
    if (! std::isfinite (value))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, value / qfn::macroMaximum);
}

// Fills powers[i] = x^i by repeated multiplication, starting from powers[0] = 1, so even x = 0
// yields the 1 that constant terms need.
template <std::size_t Count>
void fillPowers (float (&powers)[Count], float x) noexcept
{
    powers[0] = 1.0f;
    for (std::size_t i = 1; i < Count; ++i)
        powers[i] = powers[i - 1] * x;
}
} // namespace

// With all four macros at 0, only the term whose powers are all zero survives, so the result is
// 0.205177 dB, well inside the clamp.
float autoDryGainDb (float knub, float buzz, float wide, float disp) noexcept
{
    float k[7], b[7], w[3], d[3];
    fillPowers (k, normalisedMacro (knub));
    fillPowers (b, normalisedMacro (buzz));
    fillPowers (w, normalisedMacro (wide));
    fillPowers (d, normalisedMacro (disp));

    auto sum = 0.0f;
    // Every index in the term table is below its power table's size, so no lookup reads past an
    // array.
    for (const auto& term : dryGainTerms)
        sum += ((k[term.knubPower] * term.coefficient) * b[term.buzzPower]) * w[term.widePower] * d[term.dispPower];

    return juce::jlimit (minimumDryGainDb, maximumDryGainDb, sum);
}

// The prefix chooses which set of the tree's EQ parameters this path reads.
void DryPath::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    parameters.bind (tree, prefix);
}

void DryPath::prepare (double sampleRate, int maximumBlock, int numChannels)
{
    filters.prepare (sampleRate);
    bells.prepare (sampleRate);
    // With a latency of 0 the crossfader never delays: when switched off it leaves the dry buffer
    // untouched, and it copies the input only while a fade runs.
    fade.prepare (sampleRate, maximumBlock, numChannels, 0, fadeMs);
}

// Runs the shared EQ path routine with this path's own parameters, filters, bells and fader.
void DryPath::process (juce::AudioBuffer<float>& dry) noexcept
{
    processEqPath (dry, parameters, filters, bells, fade);
}
} // namespace qfn
