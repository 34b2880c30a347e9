// The EQ curve's model: the stage's parameters and their polling, the magnitude response they give,
// the axes, where the badges and the switch sit, and what the analyser is fed each frame.
#include "ui/controls/EqCurve.h"

#include "processor/ButterworthSections.h"
#include "processor/DryPath.h"
#include "processor/ParameterIds.h"
#include "processor/ScopeRing.h"
#include "ui/controls/EqCurveFigures.h"

#include <cmath>

using namespace qfn::eqcurve;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr float dryShareFloorDb = -100.0f; // the DRY share of a full MIX, as an analyser offset

// Response model.
constexpr float logFloor = 1.0e-20f;           // every term entering a logarithm (-200 dB in power)
constexpr double highestProbeRatio = 0.499;    // probe frequencies above 0.499 fs are read at 0.499 fs
constexpr double highestDesignRatio = 0.49;    // the audio path designs its corners at most at 0.49 fs
constexpr float flatBellDb = 1.0e-4f;
constexpr float notchBellDb = -17.95f;         // the audio path turns a bell this deep into a full notch

// The audio path's Butterworth cascades; the last section of each is the sharpest and carries the
// resonance, relative to the Butterworth Q.
constexpr auto& fourthOrderQ = qfn::butterworthFourthOrderQ;
constexpr auto& eighthOrderQ = qfn::butterworthEighthOrderQ;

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
    // A curve deleted in the middle of a drag (the editor closing) still closes its gestures: a host
    // recording automation must never see a gesture begin without its end.
    endDrag();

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

bool EqCurve::isStageOn() const
{
    return isOn (stageOnParams[stageIsDry ? 2u : (stageIsOut ? 1u : 0u)]);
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
            dampings[sections++] = 1.0f / fourthOrderQ[0];
            dampings[sections++] = 1.0f / (fourthOrderQ[1] * q / butterworthQ);
            break;
        case slope48:
            for (size_t i = 0; i + 1 < eighthOrderQ.size(); ++i)
                dampings[sections++] = 1.0f / eighthOrderQ[i];
            dampings[sections++] = 1.0f / (eighthOrderQ[3] * q / butterworthQ);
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

    const auto tap = stageIsDry ? ScopeRing::dryAfterEq : (stageIsOut ? ScopeRing::afterOutputEq : ScopeRing::afterInputEq);
    const auto changed = running ? analyser.feed (*scopeRing, tap, sampleRate, dryLevelOffsetDb(), dt)
                                 : analyser.stop (*scopeRing);
    if (changed)
    {
        analyserDirty = true;
        repaint();
    }
}
