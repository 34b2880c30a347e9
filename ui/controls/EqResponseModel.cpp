// The EQ display's stage: its parameters, their polling, and the magnitude response they give.

#include "ui/controls/EqResponseModel.h"

#include "processor/ButterworthSections.h"
#include "processor/DryPath.h"
#include "processor/FrequencyText.h"
#include "processor/ParameterIds.h"
#include "processor/SectionResponse.h"
#include "processor/StateVariableFilter.h"
#include "ui/controls/EqCurveAxes.h"

#include <cmath>

namespace qfn
{
namespace
{
// Fallbacks for parameters absent from the tree. The two edge fallbacks sit exactly at the
// display's axis ends, which edgeResponseDb treats as an edge that is off (0 dB), so a missing
// edge draws flat.
constexpr float fallbackHighPassHz = EqCurveAxes::lowestHz;
constexpr float fallbackLowPassHz = EqCurveAxes::highestHz;
constexpr float fallbackShelfDb = -6.0f;
constexpr float fallbackBellHz = 1000.0f;
constexpr float fallbackBellDb = 0.0f;
constexpr float fallbackBellQ = 0.9f;
constexpr float fallbackMixPercent = 100.0f;

constexpr float polledChange = 1.0e-5f;     // normalised; smaller moves are not redrawn
constexpr float unpolledValue = -1.0f;      // below every normalised value: the next poll reports a change
constexpr float flatBellDb = 1.0e-4f;       // the audio path skips a bell this close to 0 dB
constexpr float notchBellDb = -17.95f;      // the audio path turns a bell this deep into a full notch
constexpr float dryShareFloorDb = -100.0f;  // the DRY share of a full MIX, as an analyser offset

// Indexed directly by slopeIndexOf's result, which is clamped to 0..3, so the table order must
// follow SlopeIndex: 0 is 12 dB/oct, 1 is 24, 2 is Shelf and 3 is 48.
const char* const slopeNames[4] = { "12 dB/oct", "24 dB/oct", "Shelf", "48 dB/oct" };

// A null switch counts as on, so a stage without a switch parameter is always shown as active. A
// present switch is on when its normalised value is above 0.5.
bool isOn (const juce::RangedAudioParameter* p)
{
    return p == nullptr || p->getValue() > 0.5f;
}
} // namespace

//==============================================================================
int EqResponseModel::slopeCyclePosition (int slopeIndex) noexcept
{
    // Linear search over the four entries. For example, slope48 (3) is found at position 3 and
    // slopeShelf (2) at position 0.
    for (int position = 0; position < (int) slopeCycleOrder.size(); ++position)
        if (slopeCycleOrder[(size_t) position] == slopeIndex)
            return position;
    return 1; // the position of 12 dB/oct
}

float EqResponseModel::plainValue (const juce::RangedAudioParameter* p, float fallback)
{
    if (p == nullptr)
        return fallback;
    // The normalised value is clamped before conversion, so a value outside 0..1 cannot map to a
    // plain value beyond the parameter's range.
    return p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue()));
}

int EqResponseModel::slopeIndexOf (const juce::RangedAudioParameter* p)
{
    if (p == nullptr)
        return 0;
    const auto value = plainValue (p, 0.0f);
    // Rounds to the nearest index, so a plain 2.6 gives 3 (48 dB/oct) and 7 is clamped to 3. NaN
    // or infinity gives 0 instead of an undefined integer conversion.
    return std::isfinite (value) ? juce::jlimit (0, 3, (int) std::lround (value)) : 0;
}

void EqResponseModel::setPlainValue (juce::RangedAudioParameter* p, float x)
{
    if (p == nullptr || ! std::isfinite (x))
        return;
    // A plain value beyond the range can normalise outside 0..1, so the clamp keeps the host call
    // in its domain. No begin or end gesture is sent, so callers that need one must wrap this
    // call.
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->convertTo0to1 (x)));
}

//==============================================================================
EqResponseModel::EqResponseModel (juce::AudioProcessorValueTreeState& tree)
    : parameters (tree)
{
    using namespace qfn::ids;
    // The order IN, OUT, DRY must match the index stageSwitch computes (0, 1, 2). An id missing
    // from the tree leaves a null entry.
    stageSwitches = { tree.getParameter (inEqOn), tree.getParameter (outEqOn), tree.getParameter (dryEqOn) };
    mixParam = tree.getParameter (mix);
    knubParam = tree.getParameter (knub);
    buzzParam = tree.getParameter (buzz);
    wideParam = tree.getParameter (wdWide);
    dispParam = tree.getParameter (disp);
    dryGainParam = tree.getParameter (dryGain);

    // Binding the OUT stage here sets every edge and bell pointer before any other call. It also
    // fills polledValues with unpolledValue, replacing their zero initialisation.
    setStage (false, true);
}

void EqResponseModel::setStage (bool dry, bool out)
{
    stageIsDry = dry;
    stageIsOut = out;

    namespace eq = qfn::ids::eq;
    // DRY takes precedence over OUT. setStage (true, true) binds DRY but keeps stageIsOut true,
    // which isOutStage reports.
    const juce::String prefix = dry ? eq::dryPath : (out ? eq::outPath : eq::inPath);
    auto find = [&] (const juce::String& suffix) { return parameters.getParameter (prefix + suffix); };

    // Fields are filled in declaration order (frequency, slope, resonance, shelf). An id the tree
    // lacks leaves that field null, and the getters then use their fallbacks.
    highPassEdge = { find (eq::hp), find (eq::hpSlope), find (eq::hpRes), find (eq::hpShelf) };
    lowPassEdge = { find (eq::lp), find (eq::lpSlope), find (eq::lpRes), find (eq::lpShelf) };
    bells[0] = { find (eq::bell1Freq), find (eq::bell1Gain), find (eq::bell1Q) };
    bells[1] = { find (eq::bell2Freq), find (eq::bell2Gain), find (eq::bell2Q) };

    // After rebinding, each polledValues slot refers to a different parameter. The old values are
    // discarded so that the next poll reports a change and the curve is redrawn.
    forgetPolledValues();
}

juce::RangedAudioParameter* EqResponseModel::stageSwitch() const noexcept
{
    return stageSwitches[stageIsDry ? 2u : (stageIsOut ? 1u : 0u)];
}

bool EqResponseModel::isStageOn() const
{
    return isOn (stageSwitch());
}

std::array<const juce::RangedAudioParameter*, EqResponseModel::numStageParameters> EqResponseModel::stageParameters() const noexcept
{
    // polledValues is indexed in this same order. Reordering is harmless as long as the count
    // stays numStageParameters.
    return { highPassEdge.frequency, lowPassEdge.frequency, highPassEdge.slope, highPassEdge.resonance,
             lowPassEdge.resonance, highPassEdge.shelf, lowPassEdge.shelf, lowPassEdge.slope,
             bells[0].frequency, bells[0].gain, bells[0].q, bells[1].frequency, bells[1].gain, bells[1].q };
}

bool EqResponseModel::poll()
{
    auto changed = false;
    const auto stage = stageParameters();
    for (size_t i = 0; i < stage.size(); ++i)
    {
        // A null parameter always polls as 0. It reports a change once after a forget (0 against
        // -1) and never again.
        const auto value = stage[i] != nullptr ? stage[i]->getValue() : 0.0f;
        // After forgetPolledValues, every slot holds -1. Any normalised value differs from it by
        // at least 1, so the first poll always returns true.
        if (std::abs (value - polledValues[i]) > polledChange)
        {
            polledValues[i] = value;
            changed = true;
        }
    }

    // The switch is not one of the 14 stage parameters, so it is tracked on its own. polledStageOn
    // starts true, so a stage that is on from the start adds no change of its own.
    const auto on = isStageOn();
    if (on != polledStageOn)
    {
        polledStageOn = on;
        changed = true;
    }
    return changed;
}

void EqResponseModel::forgetPolledValues() noexcept
{
    polledValues.fill (unpolledValue);
}

bool EqResponseModel::setSampleRate (double rate) noexcept
{
    // The negated comparison also rejects NaN. Returning false for an unchanged rate lets callers
    // skip recomputing the curve.
    if (! (rate > 0.0) || rate == sampleRate)
        return false;
    sampleRate = rate;
    return true;
}

//==============================================================================
juce::RangedAudioParameter* EqResponseModel::frequencyParameterOf (int handle) const noexcept
{
    // Only the four Handle values map to a parameter; numHandles and any other value give null.
    switch (handle)
    {
        case highPassHandle: return highPassEdge.frequency;
        case bell1Handle:    return bells[0].frequency;
        case bell2Handle:    return bells[1].frequency;
        case lowPassHandle:  return lowPassEdge.frequency;
        default:             return nullptr;
    }
}

float EqResponseModel::edgeFrequency (bool lowPass) const
{
    // An absent low-pass frequency reads as highestHz and an absent high-pass as lowestHz, which
    // edgeResponseDb treats as off.
    return plainValue (edge (lowPass).frequency, lowPass ? fallbackLowPassHz : fallbackHighPassHz);
}

int EqResponseModel::edgeSlope (bool lowPass) const
{
    return slopeIndexOf (edge (lowPass).slope);
}

float EqResponseModel::edgeResonance (bool lowPass) const
{
    // An absent resonance reads as butterworthQ, which makes r equal 1 below and leaves the
    // cascade unscaled.
    return plainValue (edge (lowPass).resonance, butterworthQ);
}

float EqResponseModel::edgeShelfDb (bool lowPass) const
{
    return plainValue (edge (lowPass).shelf, fallbackShelfDb);
}

float EqResponseModel::bellFrequency (int index) const
{
    return plainValue (bell (index).frequency, fallbackBellHz);
}

float EqResponseModel::bellGainDb (int index) const
{
    return plainValue (bell (index).gain, fallbackBellDb);
}

float EqResponseModel::bellQ (int index) const
{
    return plainValue (bell (index).q, fallbackBellQ);
}

//==============================================================================
float EqResponseModel::edgeResponseDb (bool lowPass, float f) const
{
    const auto fc = edgeFrequency (lowPass);
    // An edge parked at or beyond its axis end contributes nothing: a low-pass at highestHz or
    // above, or a high-pass at lowestHz or below.
    if (lowPass ? fc >= EqCurveAxes::highestHz : fc <= EqCurveAxes::lowestHz)
        return 0.0f;

    const auto slope = edgeSlope (lowPass);
    if (slope == slopeShelf)
    {
        // The shelf variant of the low-pass edge is a high shelf and that of the high-pass is a
        // low shelf. Each uses the Butterworth Q and the edge's shelf gain.
        const auto mode = lowPass ? StateVariableFilter::highShelf : StateVariableFilter::lowShelf;
        return SectionResponse (mode, fc, butterworthQ, edgeShelfDb (lowPass), sampleRate).levelDb (f);
    }

    // The section Qs of the audio path's cascade: the resonance scales the sharpest one only.
    const auto resonance = edgeResonance (lowPass);
    // r is how far the resonance departs from Butterworth. A resonance equal to butterworthQ gives
    // r = 1, and twice butterworthQ gives r = 2, which doubles the last section's Q.
    const auto r = resonance / butterworthQ;
    // There are at most four sections (the 48 dB/oct case), so four slots suffice.
    float qs[4];
    int sections = 0;
    switch (slope)
    {
        case slope24:
            qs[sections++] = butterworthFourthOrderQ[0];
            qs[sections++] = butterworthFourthOrderQ[1] * r;
            break;
        case slope48:
            // Every entry of the eighth-order table except the last is copied unchanged. The last,
            // index 3, is the one scaled by r.
            for (size_t i = 0; i + 1 < butterworthEighthOrderQ.size(); ++i)
                qs[sections++] = butterworthEighthOrderQ[i];
            qs[sections++] = butterworthEighthOrderQ[3] * r;
            break;
        // Covers slope12: a single section whose Q is the resonance itself, not a scaled table
        // value.
        default:
            qs[sections++] = resonance;
            break;
    }

    const auto mode = lowPass ? StateVariableFilter::lowPass : StateVariableFilter::highPass;
    auto level = 0.0f;
    // The sections are in cascade, so their linear gains multiply and their dB levels add.
    for (int i = 0; i < sections; ++i)
        level += SectionResponse (mode, fc, qs[i], 0.0f, sampleRate).levelDb (f);
    return level;
}

float EqResponseModel::bellResponseDb (int index, float f) const
{
    const auto gainDb = bellGainDb (index);
    // For example, a bell at +0.00005 dB is drawn as flat, matching the audio path that skips it.
    if (std::abs (gainDb) < flatBellDb)
        return 0.0f;

    // For example, a bell at -18 dB is drawn as a notch at its centre and Q. Gains above -17.95 dB
    // stay a bell.
    const auto mode = gainDb <= notchBellDb ? StateVariableFilter::notch : StateVariableFilter::bell;
    return SectionResponse (mode, bellFrequency (index), bellQ (index), gainDb, sampleRate).levelDb (f);
}

float EqResponseModel::totalResponseDb (float f) const
{
    // The on switch is not consulted here; callers check isStageOn themselves.
    return edgeResponseDb (true, f) + edgeResponseDb (false, f) + bellResponseDb (0, f) + bellResponseDb (1, f);
}

void EqResponseModel::enforceFilterGap (float& hp, float& lp, bool lowPassMoved) const
{
    // Nothing happens when either frequency parameter is absent or lp is already at least twice
    // hp. The negated comparison also returns early for NaN.
    if (highPassEdge.frequency == nullptr || lowPassEdge.frequency == nullptr || ! (lp < 2.0f * hp))
        return;

    // The high-pass range bounds both values at either end.
    const auto& range = highPassEdge.frequency->getNormalisableRange();
    if (lowPassMoved)
    {
        // For example, with hp 200, moving lp to 300 gives hp 150. With a range start of 20,
        // moving lp to 30 would give hp 15, so the pair becomes hp 20, lp 40, overriding the moved
        // low-pass.
        hp = lp * 0.5f;
        if (hp < range.start)
        {
            hp = range.start;
            lp = 2.0f * range.start;
        }
    }
    else
    {
        // For example, with a range end of 20000, moving hp to 12000 would give lp 24000, so the
        // pair becomes lp 20000, hp 10000.
        lp = 2.0f * hp;
        if (lp > range.end)
        {
            lp = range.end;
            hp = range.end * 0.5f;
        }
    }
}

juce::String EqResponseModel::readoutText (int handle) const
{
    // Zero and positive values get an explicit plus sign, and one decimal is shown: 3.04 becomes
    // "+3.0 dB".
    auto signedDb = [] (float db) { return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB"; };

    if (isEdgeHandle (handle))
    {
        const auto lowPass = handle == lowPassHandle;
        const auto slope = edgeSlope (lowPass);
        // edgeSlope is clamped to 0..3, so the slopeNames index is always in range.
        auto text = formatFrequency (edgeFrequency (lowPass)) + " - " + slopeNames[slope];
        if (slope == slopeShelf)
            return text + "  " + signedDb (edgeShelfDb (lowPass));
        // Every slope other than Shelf shows the resonance to two decimals.
        return text + "  Q " + juce::String (edgeResonance (lowPass), 2);
    }

    if (isBellHandle (handle))
    {
        const auto index = bellOf (handle);
        return formatFrequency (bellFrequency (index)) + "  " + signedDb (bellGainDb (index)) + "  Q "
             + juce::String (bellQ (index), 2);
    }

    // numHandles and any unknown handle give an empty line.
    return {};
}

float EqResponseModel::dryLevelOffsetDb() const
{
    // Only the DRY stage has an analyser offset.
    if (! stageIsDry)
        return 0.0f;

    // MIX is in percent: 100 leaves a share of 0, and 75 leaves 0.25. The clamp keeps the share in
    // 0..1.
    const auto share = juce::jlimit (0.0f, 1.0f, 1.0f - plainValue (mixParam, fallbackMixPercent) * 0.01f);
    // For example, a share of 0.25 gives about -12.04 dB. A share of 0 would give -infinity from
    // log10, so it takes the -100 dB floor, as does any share below that.
    const auto shareDb = share > 0.0f ? std::max (20.0f * std::log10 (share), dryShareFloorDb) : dryShareFloorDb;
    // The offset is the sum of the DRY knob, autoDryGainDb of the four tone parameters and the
    // share level. Any absent parameter reads as 0.
    return plainValue (dryGainParam, 0.0f)
         + autoDryGainDb (plainValue (knubParam, 0.0f), plainValue (buzzParam, 0.0f),
                          plainValue (wideParam, 0.0f), plainValue (dispParam, 0.0f))
         + shareDb;
}
} // namespace qfn
