#include "ui/controls/EqCurve.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/DryPath.h"
#include "processor/ParameterIds.h"
#include "processor/ScopeRing.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/FrequencyText.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/PowerSwitchTile.h"

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Axes: 20 Hz .. 20 kHz on a log scale; 18 dB over the half-height less 6 pixels.
constexpr float lowestHz = 20.0f;
constexpr float highestHz = 20000.0f;
const float logLowest = std::log10 (lowestHz);
const float logSpan = std::log10 (highestHz) - std::log10 (lowestHz);
constexpr float levelSpanDb = 18.0f;
constexpr float levelMarginPx = 6.0f;

// Response model.
constexpr float logFloor = 1.0e-20f;           // every term entering a logarithm (-200 dB in power)
constexpr double highestProbeRatio = 0.499;    // probe frequencies above 0.499 fs are read at 0.499 fs
constexpr double highestDesignRatio = 0.49;    // the audio path designs its corners at most at 0.49 fs
constexpr float butterworthQ = 0.70710677f;
constexpr float flatBellDb = 1.0e-4f;
constexpr float notchBellDb = -17.95f;         // the audio path turns a bell this deep into a full notch

// Second-order section dampings 2 cos (k pi / 2n) of the Butterworth cascades; the last section of
// each cascade is the sharpest and carries the resonance, relative to its Butterworth Q.
constexpr float fourthOrderDamping = 1.847759f;
constexpr float fourthOrderSharpestQ = 1.3065629f;
constexpr float eighthOrderDampings[3] = { 1.9615705f, 1.6629392f, 1.1111405f };
constexpr float eighthOrderSharpestQ = 2.5629156f;

// Fallbacks of absent parameters.
constexpr float fallbackHighPassHz = 20.0f;
constexpr float fallbackLowPassHz = 20000.0f;
constexpr float fallbackResonance = butterworthQ;
constexpr float fallbackShelfDb = -6.0f;
constexpr float fallbackBellHz = 1000.0f;
constexpr float fallbackBellDb = 0.0f;
constexpr float fallbackBellQ = 0.9f;
constexpr float fallbackMix = 100.0f;

// Interaction.
constexpr float fineQPixels = 90.0f;     // a fine drag over 90 px spans the whole Q range
constexpr float fineSlopePixels = 30.0f; // one slope step per 30 px
constexpr float wheelQScale = 0.6f;
constexpr float wheelSlopeStep = 0.25f;  // wheel travel of one slope step
constexpr float lowestRatioBase = 0.001f;
constexpr float dryShareFloorDb = -100.0f;

// Analyser colour.
constexpr float analyserSaturationScale = 0.55f;
constexpr float analyserContrast = 0.38f; // brightness the analyser keeps above the background
constexpr int analyserContrastSteps = 8;

const char* const slopeNames[4] = { "12 dB/oct", "24 dB/oct", "Shelf", "48 dB/oct" };
const char* const dryOnlyNote = "Only does anything while MIX is below 100 %";

Tween makeTween (int durationMs)
{
    return Tween::fromZeroToOne (durationMs, TweenEasing::sineOut, TweenEasing::sineOut);
}

float decibels (float power)
{
    return 10.0f * std::log10 (std::max (power, logFloor));
}

/** 10 log10 (N / D), with D and the quotient floored. */
float ratioDb (float numerator, float denominator)
{
    return decibels (numerator / std::max (denominator, logFloor));
}

/** The corner frequency a section is designed at, as the audio path limits it. */
float designCorner (float fc, double fs)
{
    return (float) std::min ((double) fc, highestDesignRatio * fs);
}

bool isOn (const juce::RangedAudioParameter* p)
{
    return p == nullptr || p->getValue() > 0.5f;
}

void writeNormalised (juce::RangedAudioParameter* p, float normalised)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}
} // namespace

//==============================================================================
float warpedFrequencyRatio (float f, float fc, double fs, float k)
{
    const auto t = std::tan (pi * (double) fc / fs);
    if ((double) k * t <= 0.0)
        return 0.0f;
    const auto highestProbe = (float) (highestProbeRatio * fs);
    return (float) (std::tan (pi * (double) std::min (f, highestProbe) / fs) / ((double) k * t));
}

float parameterRealValue (juce::RangedAudioParameter* p, float fallback)
{
    if (p == nullptr)
        return fallback;
    return p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue()));
}

int slopeIndexOf (juce::RangedAudioParameter* p)
{
    if (p == nullptr)
        return 0;
    const auto value = parameterRealValue (p, 0.0f);
    return std::isfinite (value) ? juce::jlimit (0, 3, (int) std::lround (value)) : 0;
}

void setParameterFromReal (juce::RangedAudioParameter* p, float x)
{
    if (p == nullptr || ! std::isfinite (x))
        return;
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->convertTo0to1 (x)));
}

//==============================================================================
int EqCurve::slopeCyclePosition (int slopeIndex) noexcept
{
    for (int position = 0; position < (int) slopeCycleOrder.size(); ++position)
        if (slopeCycleOrder[(size_t) position] == slopeIndex)
            return position;
    return 1; // the position of 12 dB/oct
}

EqCurve::EqCurve (juce::AudioProcessorValueTreeState& tree)
    : parameters (tree)
{
    cachedValues.fill (-1.0f);
    switchHoverTween = makeTween (120);
    switchTween = makeTween (160);
    curveTween = makeTween (160);

    using namespace qfn::ids;
    stageOnParams = { tree.getParameter (inEqOn), tree.getParameter (outEqOn), tree.getParameter (dryEqOn) };
    mixParam = tree.getParameter (mix);
    knubParam = tree.getParameter (knub);
    buzzParam = tree.getParameter (buzz);
    wideParam = tree.getParameter (wdWide);
    dispParam = tree.getParameter (disp);
    dryGainParam = tree.getParameter (dryGain);

    setStage (false, true);
}

EqCurve::~EqCurve()
{
    if (scopeRing != nullptr && scopeRing->getSelectedTap() != ScopeRing::none)
        scopeRing->setSelectedTap (ScopeRing::none);
}

//==============================================================================
void EqCurve::setStage (bool dry, bool out)
{
    stageIsDry = dry;
    stageIsOut = out;

    namespace eq = qfn::ids::eq;
    const juce::String prefix = dry ? eq::dryPath : (out ? eq::outPath : eq::inPath);
    auto find = [&] (const juce::String& suffix) { return parameters.getParameter (prefix + suffix); };

    hpFreq = find (eq::hp);
    lpFreq = find (eq::lp);
    hpSlope = find (eq::hpSlope);
    lpSlope = find (eq::lpSlope);
    hpRes = find (eq::hpRes);
    lpRes = find (eq::lpRes);
    hpShelf = find (eq::hpShelf);
    lpShelf = find (eq::lpShelf);
    for (int n = 1; n <= 2; ++n)
    {
        const auto bell = "_eq" + juce::String (n);
        bells[(size_t) n - 1] = { find (bell + "_freq"), find (bell + "_gain"), find (bell + "_q") };
    }

    curveDirty = true;
    resetAnalyser();
    analyserDirty = true;

    updateTooltip();
    forceRefresh();
    repaint();
}

std::array<juce::RangedAudioParameter*, EqCurve::numStageParameters> EqCurve::stageParameters() const
{
    return { hpFreq, lpFreq, hpSlope, hpRes, lpRes, hpShelf, lpShelf, lpSlope,
             bells[0].freq, bells[0].gain, bells[0].q, bells[1].freq, bells[1].gain, bells[1].q };
}

void EqCurve::refresh()
{
    auto changed = false;
    const auto stage = stageParameters();
    for (size_t i = 0; i < stage.size(); ++i)
    {
        const auto value = stage[i] != nullptr ? stage[i]->getValue() : 0.0f;
        if (std::abs (value - cachedValues[i]) > 1.0e-5f)
        {
            cachedValues[i] = value;
            changed = true;
        }
    }

    const auto on = isStageOn();
    if (on != lastStageOn)
    {
        lastStageOn = on;
        changed = true;
    }

    auto follow = [on] (Tween& tween, bool& started)
    {
        if (! started)
        {
            tween.start (on, true);
            started = true;
        }
        else if (tween.forward != on)
        {
            tween.start (on, false);
        }
    };
    follow (switchTween, switchTweenStarted);
    follow (curveTween, curveTweenStarted);

    const auto moving = ! switchTween.isAtRest() || ! curveTween.isAtRest() || ! switchHoverTween.isAtRest();
    if (! changed && ! moving)
        return;

    if (changed)
        curveDirty = true;
    repaint();
}

void EqCurve::forceRefresh()
{
    cachedValues.fill (-1.0f);
    refresh();
}

void EqCurve::setScheme (const ColourScheme* newScheme)
{
    scheme = newScheme;

    if (scheme == nullptr)
    {
        analyserColour = juce::Colour();
    }
    else
    {
        const auto& primary = scheme->primary;
        auto candidate = juce::Colour (primary.getHue(),
                                       juce::jlimit (0.0f, 1.0f, primary.getSaturation() * analyserSaturationScale),
                                       1.0f, (juce::uint8) 255);

        // Lift a colour that would vanish on the background toward the effects accent.
        const auto background = perceivedBrightness (scheme->bg);
        for (int step = 0; step < analyserContrastSteps; ++step)
        {
            if (perceivedBrightness (candidate) - background >= analyserContrast)
                break;
            candidate = candidate.interpolatedWith (scheme->fxAccent, 0.3f);
        }
        analyserColour = candidate;
    }

    curveDirty = true;
    repaint();
}

bool EqCurve::isStageOn() const
{
    return isOn (stageOnParams[stageIsDry ? 2u : (stageIsOut ? 1u : 0u)]);
}

void EqCurve::updateTooltip()
{
    juce::String text;

    if (inOutBadgeHovered)
        text = "IN / OUT - Which stage you are editing: the EQ before the effects, or the one after them. Click to swap";
    else if (wetDryBadgeHovered)
        text = stageIsDry ? juce::String ("DRY - Editing the EQ on the unprocessed signal. ") + dryOnlyNote + ". Click for WET"
                          : juce::String ("WET - Editing the EQ on the processed signal. Click for DRY");
    else if (switchHovered)
        text = stageIsDry ? juce::String ("Turns the DRY EQ on or off. ") + dryOnlyNote
                          : juce::String ("Turns this EQ on or off");
    else if (hoverHandle >= 0 && hoverHandle < numHandles)
    {
        const juce::String quantity = (hoverHandle == highPassHandle || hoverHandle == lowPassHandle) ? "slope" : "Q";
        text = "Ctrl + click + drag to change " + quantity + ". Scroll to change " + quantity + ". Right click to set frequency";
    }

    setTooltip (text);
}

juce::Rectangle<float> EqCurve::inOutBadgeBounds() const
{
    if (stageIsDry)
        return {};
    return { (float) getWidth() - 82.0f, 4.0f, 34.0f, 14.0f };
}

juce::Rectangle<float> EqCurve::wetDryBadgeBounds() const
{
    return { (float) getWidth() - 42.0f, 4.0f, 38.0f, 14.0f };
}

juce::Rectangle<float> EqCurve::powerSwitchBounds()
{
    return { 4.0f, 4.0f, 15.0f, 15.0f };
}

//==============================================================================
float EqCurve::edgeResonance (bool lowPass) const
{
    return parameterRealValue (lowPass ? lpRes : hpRes, fallbackResonance);
}

float EqCurve::edgeShelfDb (bool lowPass) const
{
    return parameterRealValue (lowPass ? lpShelf : hpShelf, fallbackShelfDb);
}

float EqCurve::edgeResponseDb (bool lowPass, float f) const
{
    const auto fs = sampleRate;
    const auto fc = lowPass ? parameterRealValue (lpFreq, fallbackLowPassHz) : parameterRealValue (hpFreq, fallbackHighPassHz);
    if (lowPass ? fc >= highestHz : fc <= lowestHz)
        return 0.0f;

    const auto corner = designCorner (fc, fs);
    const auto slope = slopeIndexOf (lowPass ? lpSlope : hpSlope);

    if (slope == slopeShelf)
    {
        // Second-order shelves at Q 1/sqrt(2), designed with the corner moved by sqrt(A) so that the
        // half-gain point sits at fc: |H|^2 = N / D in the warped ratio w.
        const auto a = std::pow (10.0f, edgeShelfDb (lowPass) / 40.0f);
        const auto aa = a * a;
        if (lowPass) // high shelf: 0 dB below fc, G dB above
        {
            const auto w = warpedFrequencyRatio (f, corner, fs, std::sqrt (a));
            const auto ww = w * w;
            const auto n = (1.0f - aa * ww) * (1.0f - aa * ww) + 2.0f * aa * ww;
            const auto d = (1.0f - ww) * (1.0f - ww) + 2.0f * ww;
            return ratioDb (n, d);
        }
        // low shelf: G dB below fc, 0 dB above
        const auto w = warpedFrequencyRatio (f, corner, fs, 1.0f / std::sqrt (a));
        const auto ww = w * w;
        const auto n = (aa - ww) * (aa - ww) + 2.0f * aa * ww;
        const auto d = (1.0f - ww) * (1.0f - ww) + 2.0f * ww;
        return ratioDb (n, d);
    }

    // A cascade of second-order sections of damping c: |H_lp|^2 = 1 / (c^2 u + (1 - u)^2) with
    // u = w^2; the high-pass section has u^2 on top.
    const auto q = edgeResonance (lowPass);
    float dampings[4];
    int sections = 0;
    switch (slope)
    {
        case slope24:
            dampings[sections++] = fourthOrderDamping;
            dampings[sections++] = 1.0f / (fourthOrderSharpestQ * q / butterworthQ);
            break;
        case slope48:
            for (auto c : eighthOrderDampings)
                dampings[sections++] = c;
            dampings[sections++] = 1.0f / (eighthOrderSharpestQ * q / butterworthQ);
            break;
        default:
            dampings[sections++] = 1.0f / q;
            break;
    }

    const auto w = warpedFrequencyRatio (f, corner, fs, 1.0f);
    const auto u = w * w;
    const auto d = (1.0f - u) * (1.0f - u);
    auto level = 0.0f;
    for (int i = 0; i < sections; ++i)
    {
        const auto c = dampings[i];
        const auto l = decibels (c * c * u + d);
        level += lowPass ? -l : 20.0f * std::log10 (std::max (u, logFloor)) - l;
    }
    return level;
}

float EqCurve::bellResponseDb (int bell, float f) const
{
    const auto& b = bells[(size_t) juce::jlimit (0, 1, bell)];
    const auto gainDb = parameterRealValue (b.gain, fallbackBellDb);
    if (std::abs (gainDb) < flatBellDb)
        return 0.0f;

    // The state-variable bell x + k (A^2 - 1) band: |H|^2 = ((A^2 h / Q)^2 + (1 - h^2)^2)
    // / ((h / Q)^2 + (1 - h^2)^2), so it reads G dB at fc; at the notch depth the band term
    // cancels the input there instead.
    const auto a = std::pow (10.0f, gainDb / 40.0f);
    const auto q = parameterRealValue (b.q, fallbackBellQ);
    const auto fc = designCorner (parameterRealValue (b.freq, fallbackBellHz), sampleRate);
    const auto t = std::tan (pi * (double) fc / sampleRate);
    const auto highestProbe = (float) (highestProbeRatio * sampleRate);
    const auto h = t <= 0.0 ? 0.0f : (float) (std::tan (pi * (double) std::min (f, highestProbe) / sampleRate) / t);

    const auto rest = (1.0f - h * h) * (1.0f - h * h);
    const auto band = h / q;
    const auto n = gainDb <= notchBellDb ? rest : (a * a * band) * (a * a * band) + rest;
    const auto d = band * band + rest;
    return ratioDb (n, d);
}

float EqCurve::totalResponseDb (float f) const
{
    return edgeResponseDb (true, f) + edgeResponseDb (false, f) + bellResponseDb (0, f) + bellResponseDb (1, f);
}

void EqCurve::enforceFilterGap (float& hp, float& lp, bool lowPassMoved) const
{
    if (hpFreq == nullptr || lpFreq == nullptr || ! (lp < 2.0f * hp))
        return;

    const auto& range = hpFreq->getNormalisableRange();
    if (lowPassMoved)
    {
        hp = lp * 0.5f;
        if (hp < range.start)
        {
            hp = range.start;
            lp = 2.0f * range.start;
        }
    }
    else
    {
        lp = 2.0f * hp;
        if (lp > range.end)
        {
            lp = range.end;
            hp = range.end * 0.5f;
        }
    }
}

//==============================================================================
juce::Rectangle<float> EqCurve::plotBounds() const
{
    return { 1.0f, 1.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 2, 0) };
}

float EqCurve::frequencyToX (float f, juce::Rectangle<float> plot)
{
    const auto clamped = std::max (juce::jlimit (lowestHz, highestHz, f), 1.0e-6f);
    return plot.getX() + plot.getWidth() * (std::log10 (clamped) - logLowest) / logSpan;
}

float EqCurve::xToFrequency (float x, float plotWidth)
{
    const auto proportion = juce::jlimit (0.0f, 1.0f, (x - 1.0f) / std::max (plotWidth, 1.0f));
    return std::pow (10.0f, logLowest + logSpan * proportion);
}

float EqCurve::levelRange (float plotHeight) noexcept
{
    return std::max (plotHeight * 0.5f - levelMarginPx, 1.0f);
}

float EqCurve::levelToY (float levelDb, juce::Rectangle<float> plot)
{
    const auto clamped = juce::jlimit (-1.0f, 1.0f, levelDb / levelSpanDb);
    return plot.getY() + plot.getHeight() * 0.5f - clamped * levelRange (plot.getHeight());
}

//==============================================================================
juce::Point<float> EqCurve::handlePosition (int handle, juce::Rectangle<float> plot) const
{
    if (handle == highPassHandle || handle == lowPassHandle)
    {
        const auto f = handle == highPassHandle ? parameterRealValue (hpFreq, fallbackHighPassHz)
                                                : parameterRealValue (lpFreq, fallbackLowPassHz);
        return { frequencyToX (f, plot), levelToY (totalResponseDb (f), plot) };
    }

    const auto& b = bells[handle == bell2Handle ? 1u : 0u];
    return { frequencyToX (parameterRealValue (b.freq, fallbackBellHz), plot),
             levelToY (parameterRealValue (b.gain, fallbackBellDb), plot) };
}

int EqCurve::hitTestHandle (juce::Point<float> p) const
{
    const auto plot = plotBounds();
    auto best = hitRadius;
    auto result = -1;
    for (int handle = 0; handle < numHandles; ++handle)
    {
        const auto distance = p.getDistanceFrom (handlePosition (handle, plot));
        if (distance < best)
        {
            best = distance;
            result = handle;
        }
    }
    return result;
}

void EqCurve::captureDragStart (int handle, juce::Point<float> p, bool fine)
{
    dragStartPos = p;
    dragFine = fine;

    if (handle == highPassHandle || handle == lowPassHandle)
    {
        const auto lowPass = handle == lowPassHandle;
        const auto hp = parameterRealValue (hpFreq, fallbackHighPassHz);
        const auto lp = parameterRealValue (lpFreq, fallbackLowPassHz);
        dragStartFreq = lowPass ? lp : hp;
        dragPartnerFreq = lowPass ? hp : lp;
        auto* slope = lowPass ? lpSlope : hpSlope;
        dragStartSlopePos = slope != nullptr ? slopeCyclePosition (slopeIndexOf (slope)) : slopeCyclePosition (slope12);
        return;
    }

    const auto& b = bells[handle == bell2Handle ? 1u : 0u];
    dragStartFreq = parameterRealValue (b.freq, fallbackBellHz);
    dragStartGain = parameterRealValue (b.gain, fallbackBellDb);
    dragStartQ = b.q != nullptr ? b.q->getValue() : 0.0f;
}

juce::RangedAudioParameter* EqCurve::frequencyParameterOf (int handle) const
{
    switch (handle)
    {
        case highPassHandle: return hpFreq;
        case bell1Handle:    return bells[0].freq;
        case bell2Handle:    return bells[1].freq;
        case lowPassHandle:  return lpFreq;
        default:             return nullptr;
    }
}

template <typename Fn>
void EqCurve::forEachDragParameter (int handle, Fn&& fn) const
{
    std::array<juce::RangedAudioParameter*, 5> list {};
    if (handle == bell1Handle || handle == bell2Handle)
    {
        const auto& b = bells[handle == bell2Handle ? 1u : 0u];
        list = { b.freq, b.gain, b.q, nullptr, nullptr };
    }
    else if (handle == highPassHandle)
    {
        list = { hpFreq, lpFreq, hpSlope, hpRes, hpShelf };
    }
    else if (handle == lowPassHandle)
    {
        list = { hpFreq, lpFreq, lpSlope, lpRes, lpShelf };
    }

    for (auto* p : list)
        if (p != nullptr)
            fn (*p);
}

void EqCurve::commitTypedFrequency (int handle, const juce::String& text)
{
    auto* parameter = frequencyParameterOf (handle);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto f = juce::jlimit (range.start, range.end, parseFrequency (text, parameterRealValue (parameter, 0.0f)));

    const auto isEdge = handle == highPassHandle || handle == lowPassHandle;
    if (! isEdge || hpFreq == nullptr || lpFreq == nullptr)
    {
        parameter->beginChangeGesture();
        setParameterFromReal (parameter, f);
        parameter->endChangeGesture();
    }
    else
    {
        const auto lowPassMoved = handle == lowPassHandle;
        auto hp = lowPassMoved ? parameterRealValue (hpFreq, fallbackHighPassHz) : f;
        auto lp = lowPassMoved ? f : parameterRealValue (lpFreq, fallbackLowPassHz);
        enforceFilterGap (hp, lp, lowPassMoved);

        hpFreq->beginChangeGesture();
        lpFreq->beginChangeGesture();
        setParameterFromReal (hpFreq, hp);
        setParameterFromReal (lpFreq, lp);
        lpFreq->endChangeGesture();
        hpFreq->endChangeGesture();
    }

    curveDirty = true;
    forceRefresh();
    repaint();
}

juce::String EqCurve::readoutText (int handle) const
{
    auto signedDb = [] (float db) { return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB"; };

    if (handle == highPassHandle || handle == lowPassHandle)
    {
        const auto lowPass = handle == lowPassHandle;
        const auto f = lowPass ? parameterRealValue (lpFreq, fallbackLowPassHz) : parameterRealValue (hpFreq, fallbackHighPassHz);
        const auto slope = slopeIndexOf (lowPass ? lpSlope : hpSlope);
        auto text = formatFrequency (f) + " - " + slopeNames[slope];
        if (slope == slopeShelf)
            return text + "  " + signedDb (edgeShelfDb (lowPass));
        return text + "  Q " + juce::String (edgeResonance (lowPass), 2);
    }

    if (handle == bell1Handle || handle == bell2Handle)
    {
        const auto& b = bells[handle == bell2Handle ? 1u : 0u];
        return formatFrequency (parameterRealValue (b.freq, fallbackBellHz)) + "  "
             + signedDb (parameterRealValue (b.gain, fallbackBellDb)) + "  Q "
             + juce::String (parameterRealValue (b.q, fallbackBellQ), 2);
    }

    return {};
}

//==============================================================================
void EqCurve::setCursorFor (bool dragging, bool fine, bool pointing)
{
    if (dragging)
        setMouseCursor (fine ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void EqCurve::updateSpotHover (juce::Point<float> p)
{
    const auto inOut = ! stageIsDry && inOutBadgeBounds().contains (p);
    const auto wetDry = wetDryBadgeBounds().contains (p);
    const auto onSwitch = powerSwitchBounds().contains (p);

    if (inOut == inOutBadgeHovered && wetDry == wetDryBadgeHovered && onSwitch == switchHovered)
        return;

    inOutBadgeHovered = inOut;
    wetDryBadgeHovered = wetDry;
    switchHovered = onSwitch;
    updateTooltip();
    switchHoverTween.start (onSwitch, false);
    setCursorFor (false, false, inOut || wetDry || onSwitch);
    repaint();
}

void EqCurve::mouseMove (const juce::MouseEvent& e)
{
    updateSpotHover (e.position);

    if (inOutBadgeHovered || wetDryBadgeHovered || switchHovered)
    {
        if (hoverHandle != -1)
        {
            hoverHandle = -1;
            updateTooltip();
            repaint();
        }
        return;
    }

    const auto handle = hitTestHandle (e.position);
    if (handle == hoverHandle)
        return;

    hoverHandle = handle;
    updateTooltip();
    setCursorFor (false, false, handle >= 0);
    repaint();
}

void EqCurve::mouseExit (const juce::MouseEvent&)
{
    if (inOutBadgeHovered || wetDryBadgeHovered || switchHovered)
    {
        inOutBadgeHovered = wetDryBadgeHovered = switchHovered = false;
        switchHoverTween.start (false, false);
        updateTooltip();
        repaint();
    }

    if (hoverHandle != -1)
    {
        hoverHandle = -1;
        updateTooltip();
        repaint();
    }

    setMouseCursor (juce::MouseCursor());
}

void EqCurve::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (powerSwitchBounds().contains (p))
    {
        writeNormalised (stageOnParams[stageIsDry ? 2u : (stageIsOut ? 1u : 0u)], isStageOn() ? 0.0f : 1.0f);
        forceRefresh();
        repaint();
        return;
    }

    if (! stageIsDry && inOutBadgeBounds().contains (p))
    {
        setStage (false, ! stageIsOut);
        repaint();
        return;
    }

    if (wetDryBadgeBounds().contains (p))
    {
        setStage (! stageIsDry, stageIsOut);
        repaint();
        return;
    }

    const auto handle = hitTestHandle (p);

    if (e.mods.isRightButtonDown())
    {
        auto* frequency = frequencyParameterOf (handle);
        if (frequency == nullptr)
            return;

        const auto at = handlePosition (handle, plotBounds());
        const juce::Rectangle<int> anchor ((int) std::lround (at.x) - 31, (int) std::lround (at.y) - 8, 62, 16);
        const auto* colours = scheme != nullptr ? scheme : &colourSchemeAt (0);
        juce::Component::SafePointer<EqCurve> safe (this);
        freqEditor.open (*this, anchor, formatFrequency (parameterRealValue (frequency, 0.0f)), colours,
                         [safe, handle] (const juce::String& text)
                         {
                             if (auto* curve = safe.getComponent())
                                 curve->commitTypedFrequency (handle, text);
                         });
        return;
    }

    if (handle < 0)
        return;

    const auto fine = e.mods.isCtrlDown();
    dragHandle = handle;
    captureDragStart (handle, p, fine);
    forEachDragParameter (handle, [] (juce::RangedAudioParameter& parameter) { parameter.beginChangeGesture(); });
    setCursorFor (true, fine, false);
    repaint();
}

void EqCurve::fineDrag (int handle, float dy)
{
    if (handle == bell1Handle || handle == bell2Handle)
    {
        if (auto* q = bells[handle == bell2Handle ? 1u : 0u].q)
            q->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartQ - dy / fineQPixels));
        return;
    }

    auto* slope = handle == lowPassHandle ? lpSlope : hpSlope;
    if (slope == nullptr)
        return;

    const auto position = juce::jlimit (0, 3, dragStartSlopePos + (int) std::lround (-dy / fineSlopePixels));
    const auto index = slopeCycleOrder[(size_t) position];
    if (index != slopeIndexOf (slope))
        slope->setValueNotifyingHost (slope->convertTo0to1 ((float) index));
}

void EqCurve::dragBell (int handle, juce::Point<float> p)
{
    const auto plot = plotBounds();
    const auto ratio = xToFrequency (p.x, plot.getWidth())
                     / std::max (xToFrequency (dragStartPos.x, plot.getWidth()), lowestRatioBase);
    const auto& b = bells[handle == bell2Handle ? 1u : 0u];
    setParameterFromReal (b.freq, dragStartFreq * ratio);
    setParameterFromReal (b.gain, dragStartGain - (p.y - dragStartPos.y) / levelRange (plot.getHeight()) * levelSpanDb);
}

void EqCurve::dragEdge (int handle, juce::Point<float> p)
{
    const auto plot = plotBounds();
    const auto lowPass = handle == lowPassHandle;
    const auto ratio = xToFrequency (p.x, plot.getWidth())
                     / std::max (xToFrequency (dragStartPos.x, plot.getWidth()), lowestRatioBase);

    // Every event starts again from the anchor, so dragging back undoes a push of the partner.
    const auto moved = juce::jlimit (lowestHz, highestHz, dragStartFreq * ratio);
    const auto partner = juce::jlimit (lowestHz, highestHz, dragPartnerFreq);
    auto hp = lowPass ? partner : moved;
    auto lp = lowPass ? moved : partner;
    enforceFilterGap (hp, lp, lowPass);
    setParameterFromReal (hpFreq, hp);
    setParameterFromReal (lpFreq, lp);

    // At its off position the edge has no level to set.
    const auto f = lowPass ? parameterRealValue (lpFreq, lp) : parameterRealValue (hpFreq, hp);
    if (lowPass ? f >= highestHz : f <= lowestHz)
        return;

    // The handle's height is absolute: the edge's own level at its corner is half a shelf's gain,
    // or 20 log10 (Q) for a resonant section, on top of what the other filters add there.
    const auto others = totalResponseDb (f) - edgeResponseDb (lowPass, f);
    const auto mouseDb = juce::jlimit (-levelSpanDb, levelSpanDb,
                                       (plot.getHeight() * 0.5f + 1.0f - p.y) / levelRange (plot.getHeight()) * levelSpanDb);
    const auto target = mouseDb - others;

    if (slopeIndexOf (lowPass ? lpSlope : hpSlope) == slopeShelf)
        setParameterFromReal (lowPass ? lpShelf : hpShelf, 2.0f * target);
    else
        setParameterFromReal (lowPass ? lpRes : hpRes, std::pow (10.0f, target / 20.0f));
}

void EqCurve::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle < 0)
        return;

    const auto handle = dragHandle;
    const auto fine = e.mods.isCtrlDown();
    if (fine != dragFine)
    {
        captureDragStart (handle, e.position, fine);
        setCursorFor (true, fine, false);
    }

    if (fine)
        fineDrag (handle, e.position.y - dragStartPos.y);
    else if (handle == bell1Handle || handle == bell2Handle)
        dragBell (handle, e.position);
    else
        dragEdge (handle, e.position);

    curveDirty = true;
    repaint();
}

void EqCurve::mouseUp (const juce::MouseEvent& e)
{
    if (dragHandle >= 0)
        forEachDragParameter (dragHandle, [] (juce::RangedAudioParameter& parameter) { parameter.endChangeGesture(); });

    dragHandle = -1;
    dragFine = false;
    hoverHandle = hitTestHandle (e.position);
    updateTooltip();
    setCursorFor (false, false, hoverHandle >= 0);
    repaint();
}

void EqCurve::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto handle = hitTestHandle (e.position);
    if (handle < 0)
        return;

    auto resetToDefault = [] (juce::RangedAudioParameter* p)
    {
        if (p != nullptr)
            writeNormalised (p, p->getDefaultValue());
    };

    if (handle == bell1Handle || handle == bell2Handle)
    {
        resetToDefault (bells[handle == bell2Handle ? 1u : 0u].gain);
    }
    else
    {
        const auto lowPass = handle == lowPassHandle;
        resetToDefault (lowPass ? lpFreq : hpFreq);
        resetToDefault (lowPass ? lpRes : hpRes);
        resetToDefault (lowPass ? lpShelf : hpShelf);
    }

    curveDirty = true;
    forceRefresh();
    repaint();
}

void EqCurve::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto handle = dragHandle >= 0 ? dragHandle : hitTestHandle (e.position);
    if (handle < 0)
        return;

    const auto direction = wheel.isReversed ? -1.0f : 1.0f;

    if (handle == bell1Handle || handle == bell2Handle)
    {
        auto* q = bells[handle == bell2Handle ? 1u : 0u].q;
        const auto delta = direction * wheel.deltaY * wheelQScale;
        if (q == nullptr || std::abs (delta) < 1.0e-6f)
            return;
        writeNormalised (q, juce::jlimit (0.0f, 1.0f, q->getValue() + delta));
        curveDirty = true;
        forceRefresh();
        repaint();
        return;
    }

    auto* slope = handle == lowPassHandle ? lpSlope : hpSlope;
    if (slope == nullptr)
        return;

    // Travel accumulates per handle and direction; every 0.25 of it is one slope step.
    const auto delta = direction * wheel.deltaY;
    if (handle != wheelHandle || (delta > 0.0f) != (wheelAccumulator > 0.0f))
    {
        wheelHandle = handle;
        wheelAccumulator = 0.0f;
    }
    wheelAccumulator += delta;

    const auto steps = (int) (wheelAccumulator / wheelSlopeStep);
    if (steps == 0)
        return;
    wheelAccumulator -= (float) steps * wheelSlopeStep;

    const auto current = slopeIndexOf (slope);
    const auto position = juce::jlimit (0, 3, slopeCyclePosition (current) + steps);
    const auto index = slopeCycleOrder[(size_t) position];
    if (index == current)
        return;

    writeNormalised (slope, slope->convertTo0to1 ((float) index));
    curveDirty = true;
    forceRefresh();
    repaint();
}

//==============================================================================
void EqCurve::resetAnalyser()
{
    analyser.reset();
}

float EqCurve::dryLevelOffsetDb() const
{
    if (! stageIsDry)
        return 0.0f;

    const auto share = juce::jlimit (0.0f, 1.0f, 1.0f - parameterRealValue (mixParam, fallbackMix) * 0.01f);
    const auto shareDb = share > 0.0f ? std::max (20.0f * std::log10 (share), dryShareFloorDb) : dryShareFloorDb;
    return parameterRealValue (dryGainParam, 0.0f)
         + autoDryGainDb (parameterRealValue (knubParam, 0.0f), parameterRealValue (buzzParam, 0.0f),
                          parameterRealValue (wideParam, 0.0f), parameterRealValue (dispParam, 0.0f))
         + shareDb;
}

void EqCurve::updateAnalyser (float dt, bool running)
{
    if (scopeRing == nullptr)
        return;

    if (! running)
    {
        if (scopeRing->getSelectedTap() != ScopeRing::none)
            scopeRing->setSelectedTap (ScopeRing::none);
        if (analyser.hasData)
        {
            resetAnalyser();
            analyserDirty = true;
            repaint();
        }
        return;
    }

    const auto offsetChanged = analyser.applyOffset (dryLevelOffsetDb());

    const auto tap = stageIsDry ? ScopeRing::dryAfterEq : (stageIsOut ? ScopeRing::afterOutputEq : ScopeRing::afterInputEq);
    const auto tapChanged = scopeRing->getSelectedTap() != tap;
    if (tapChanged)
        scopeRing->setSelectedTap (tap);
    analyser.buildBandTables (sampleRate);

    // Whatever the ring holds in the frame that changes the tap belongs to the old tap: the display
    // only decays until the new tap has filled a window of its own.
    bool moved;
    if (! tapChanged && analyser.takeSnapshot (*scopeRing))
    {
        analyser.analyse();
        moved = analyser.applyBallistics (dt);
    }
    else
    {
        moved = analyser.decay (dt);
    }

    if (moved || offsetChanged)
    {
        analyserDirty = true;
        repaint();
    }
}

void EqCurve::rebuildPaths()
{
    const auto plot = plotBounds();
    const auto w = plot.getWidth(), h = plot.getHeight();

    if (curveDirty)
    {
        curveStroke.clear();
        curveFill.clear();
        curveDirty = false;

        if (w > 0.0f && h > 0.0f)
        {
            const auto segments = juce::jlimit (220, 1600, (int) (2.0f * w));
            const auto centre = h * 0.5f + 1.0f;
            const auto range = levelRange (h);

            curveFill.startNewSubPath (1.0f, centre);
            for (int i = 0; i <= segments; ++i)
            {
                const auto t = (float) i / (float) segments;
                const auto x = w * t + 1.0f;
                const auto f = std::pow (10.0f, logLowest + logSpan * t);
                const auto level = juce::jlimit (-80.0f, 40.0f, totalResponseDb (f));
                const auto y = centre - (level / levelSpanDb) * range;
                if (i == 0)
                    curveStroke.startNewSubPath (x, y);
                else
                    curveStroke.lineTo (x, y);
                curveFill.lineTo (x, y);
            }
            curveFill.lineTo (w + 1.0f, centre);
            curveFill.closeSubPath();
        }
    }

    if (analyserDirty)
    {
        analyserFill.clear();
        analyserStroke.clear();
        analyserDirty = false;

        if (w > 0.0f && h > 0.0f && analyser.hasData)
        {
            const auto step = w / (float) (EqAnalyser::numBands - 1);
            const auto bottom = h + 1.0f;
            const auto span = EqAnalyser::ceilingDb - EqAnalyser::floorDb;

            analyserFill.startNewSubPath (1.0f, h + 5.0f);
            for (int i = 0; i < EqAnalyser::numBands; ++i)
            {
                const auto x = (float) i * step + 1.0f;
                const auto y = bottom - h * juce::jlimit (0.0f, 1.0f, (analyser.display[(size_t) i] - EqAnalyser::floorDb) / span);
                analyserFill.lineTo (x, y);
                if (i == 0)
                    analyserStroke.startNewSubPath (x, y);
                else
                    analyserStroke.lineTo (x, y);
            }
            analyserFill.lineTo (w + 1.0f, h + 5.0f);
            analyserFill.closeSubPath();
        }
    }
}

void EqCurve::resized()
{
    curveDirty = true;
    analyserDirty = true;
}

//==============================================================================
void EqCurve::paintGrid (juce::Graphics& g, float k) const
{
    const auto& s = *scheme;
    const auto plot = plotBounds();
    const auto w = plot.getWidth(), h = plot.getHeight();

    g.setColour (s.dim.withAlpha (0.22f * k));
    for (auto decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
    {
        for (auto multiplier : { 1.0f, 2.0f, 5.0f })
        {
            const auto f = multiplier * decade;
            if (f <= lowestHz || f >= highestHz)
                continue;
            const auto x = frequencyToX (f, plot);
            g.drawLine (x, 1.0f, x, h + 1.0f, multiplier == 1.0f ? 0.7f : 0.4f);
        }
    }

    g.setColour (s.dim.withAlpha (0.16f * k));
    for (auto level : { -12.0f, -6.0f, 6.0f, 12.0f })
    {
        const auto y = levelToY (level, plot);
        g.drawLine (1.0f, y, w + 1.0f, y, 0.4f);
    }

    // The 0 dB line, dotted: 2-pixel dashes every 4 pixels.
    g.setColour (s.dim.withAlpha (0.45f * k));
    const auto zeroY = h * 0.5f + 1.0f;
    for (auto x = 1.0f; x < w + 1.0f; x += 4.0f)
        g.drawLine (x, zeroY, std::min (x + 2.0f, w + 1.0f), zeroY, 0.5f);
}

void EqCurve::paintHandles (juce::Graphics& g, float k) const
{
    const auto& s = *scheme;
    const auto plot = plotBounds();

    for (int handle = 0; handle < numHandles; ++handle)
    {
        const auto at = handlePosition (handle, plot);
        const auto dragged = handle == dragHandle;
        const auto hovered = handle == hoverHandle;
        const auto alpha = (dragged ? 1.0f : (hovered ? 0.9f : 0.75f)) * k;
        const auto isEdge = handle == highPassHandle || handle == lowPassHandle;

        if (isEdge)
        {
            g.setColour (s.primary.withAlpha (k * (dragged ? 0.5f : (hovered ? 0.35f : 0.18f))));
            g.drawLine (at.x, 1.0f, at.x, plot.getHeight() + 1.0f, (hovered || dragged) ? 1.2f : 0.8f);
        }

        const auto radius = dragged ? 8.4f : (hovered ? 7.4f : 6.2f);
        if (dragged || hovered)
        {
            const auto halo = 3.8f * radius;
            g.setColour (s.primary.withAlpha (k * (dragged ? 0.3f : 0.2f)));
            g.fillEllipse (at.x - halo * 0.5f, at.y - halo * 0.5f, halo, halo);
        }

        auto circle = [&] (float r) { return juce::Rectangle<float> (at.x - r, at.y - r, 2.0f * r, 2.0f * r); };
        g.setColour (s.primary.withAlpha (alpha));
        if (isEdge)
        {
            const auto ring = 0.9f * radius;
            g.drawEllipse (circle (ring), 0.4f * radius);
            const auto inner = 0.48f * ring;
            g.setColour (s.bg);
            g.drawEllipse (circle (inner), 0.45f * inner);
        }
        else
        {
            g.fillEllipse (circle (radius));
            g.setColour (s.bg);
            g.fillEllipse (circle (0.4f * radius));
        }
    }
}

void EqCurve::paintBadgesAndReadout (juce::Graphics& g, float k) const
{
    const auto& s = *scheme;
    const auto width = (float) getWidth();

    g.setFont (getUiFont (8.5f, true));
    auto badge = [&] (juce::Rectangle<float> box, bool hovered, const juce::String& text, juce::Colour textColour)
    {
        g.setColour (s.panelAccent.brighter (hovered ? 0.22f : 0.1f));
        g.fillPath (makeCutCornerPath (box, 2.8f, 0.0f, 2.8f, 0.0f));
        g.setColour (textColour);
        g.drawText (text, box, juce::Justification::centred, false);
    };

    if (! stageIsDry)
        badge (inOutBadgeBounds(), inOutBadgeHovered, stageIsOut ? "OUT" : "IN", s.primary);
    badge (wetDryBadgeBounds(), wetDryBadgeHovered, stageIsDry ? "DRY" : "WET",
           stageIsDry ? s.primary : s.primary.withAlpha (0.75f));

    const auto shown = dragHandle >= 0 ? dragHandle : hoverHandle;
    if (shown < 0)
        return;

    const auto badgeX = stageIsDry ? width - 42.0f : width - 82.0f;
    g.setFont (getUiFont (10.0f, true));
    g.setColour (s.text.withAlpha (0.9f * k));
    g.drawText (readoutText (shown), juce::Rectangle<float> (25.0f, 4.0f, std::max (badgeX - 31.0f, 20.0f), 15.0f),
                juce::Justification::centredLeft, true);
}

void EqCurve::paint (juce::Graphics& g)
{
    if (scheme == nullptr)
        return;

    rebuildPaths();

    const auto& s = *scheme;
    const auto k = 0.35f + 0.65f * curveTween.advance(); // an off stage dims to 35 %
    const auto bounds = getLocalBounds().toFloat();

    const auto outline = makeCutCornerPath (bounds, 3.0f, 3.0f, 3.0f, 3.0f);
    g.setColour (s.bg);
    g.fillPath (outline);

    paintGrid (g, k);

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (juce::Rectangle<int> (1, 1, std::max (getWidth() - 2, 0), std::max (getHeight() - 2, 0)));

        if (! analyserFill.isEmpty())
        {
            g.setColour (analyserColour.withAlpha (0.14f * k));
            g.fillPath (analyserFill);
            g.setColour (analyserColour.withAlpha (0.45f * k));
            g.strokePath (analyserStroke, juce::PathStrokeType (0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        g.setColour (s.primary.withAlpha (0.16f * k));
        g.fillPath (curveFill);
        g.setColour (s.primary.withAlpha (k));
        g.strokePath (curveStroke, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    g.setGradientFill (makeVerticalGradient (bounds, s.panelAccent.brighter (0.34f), 0.42f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    paintHandles (g, k);

    const auto hover = switchHoverTween.advance();
    const auto on = switchTween.advance();
    drawPowerSwitchTile (g, powerSwitchBounds(), s, on, hover, juce::Colour());

    paintBadgesAndReadout (g, k);
}
