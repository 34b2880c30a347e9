// How the EQ curve answers the mouse: the handles and their hit test, dragging, the wheel, double
// clicks, the typed frequency entry, the hover states and the tooltip.
#include "ui/controls/EqCurve.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/EqCurveFigures.h"
#include "ui/controls/FrequencyText.h"

#include <cmath>

using namespace qfn::eqcurve;

namespace
{
// Interaction.
constexpr float fineQPixels = 90.0f;     // a fine drag over 90 px spans the whole Q range
// An upward ctrl-drag of 30 pixels moves one place along the slope cycle.
constexpr float fineSlopePixels = 30.0f; // one slope step per 30 px
constexpr float wheelQScale = 0.6f;
constexpr float wheelSlopeStep = 0.25f;  // wheel travel of one slope step
// Floor for the divisor of the drag ratio.
constexpr float lowestRatioBase = 0.001f;

// Appended to the DRY tooltips.
const char* const dryOnlyNote = "Only does anything while MIX is below 100 %";

// A one-shot edit wrapped in its own gesture. A null parameter is ignored. It must not run while a
// drag holds gestures open on the same parameter.
void writeNormalised (juce::RangedAudioParameter* p, float normalised)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}
} // namespace

void EqCurve::updateTooltip()
{
    juce::String text;

    // The badges and the switch come before any hovered handle.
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
        // Edges change slope, bells change Q.
        const juce::String quantity = (hoverHandle == highPassHandle || hoverHandle == lowPassHandle) ? "slope" : "Q";
        text = "Ctrl + click + drag to change " + quantity + ". Scroll to change " + quantity + ". Right click to set frequency";
    }

    setTooltip (text);
}

//==============================================================================
juce::Point<float> EqCurve::handlePosition (int handle, juce::Rectangle<float> plot) const
{
    if (handle == highPassHandle || handle == lowPassHandle)
    {
        // An absent parameter reads as its fallback figure, so the handle still has a place.
        const auto f = handle == highPassHandle ? parameterRealValue (hpFreq, fallbackHighPassHz)
                                                : parameterRealValue (lpFreq, fallbackLowPassHz);
        return { frequencyToX (f, plot), levelToY (totalResponseDb (f), plot) };
    }

    // bell2Handle picks the second bell, and every other handle the first.
    const auto& b = bells[handle == bell2Handle ? 1u : 0u];
    return { frequencyToX (parameterRealValue (b.freq, fallbackBellHz), plot),
             levelToY (parameterRealValue (b.gain, fallbackBellDb), plot) };
}

// The comparison is strict, so a handle exactly 14 pixels away misses. On a tie the earlier,
// lower-numbered handle stays, because a later one must be strictly closer to replace it.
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

// Records the anchor that every later drag event measures from. mouseDrag calls it again when ctrl
// is pressed or released, so the new mode starts from the values as they are then.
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
        // Without a slope parameter the fine drag counts from slope12's place in the cycle.
        dragStartSlopePos = slope != nullptr ? slopeCyclePosition (slopeIndexOf (slope)) : slopeCyclePosition (slope12);
        return;
    }

    const auto& b = bells[handle == bell2Handle ? 1u : 0u];
    dragStartFreq = parameterRealValue (b.freq, fallbackBellHz);
    dragStartGain = parameterRealValue (b.gain, fallbackBellDb);
    // Kept normalised (0..1) because fineDrag writes the Q back in normalised units.
    dragStartQ = b.q != nullptr ? b.q->getValue() : 0.0f;
}

// Maps a handle to its frequency parameter; -1 and unknown numbers give null. The right click and
// the typed entry both rely on this.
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
    // Five slots; unused ones stay null and are skipped. Both edges list both frequencies because
    // dragEdge may write the partner's too.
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
    // Text that will not parse falls back on the current value, and the result is clamped to the
    // parameter's range.
    const auto f = juce::jlimit (range.start, range.end, parseFrequency (text, parameterRealValue (parameter, 0.0f)));

    const auto isEdge = handle == highPassHandle || handle == lowPassHandle;
    // Bells, and an edge whose partner frequency is absent, write only their own frequency.
    if (! isEdge || hpFreq == nullptr || lpFreq == nullptr)
    {
        parameter->beginChangeGesture();
        setParameterFromReal (parameter, f);
        parameter->endChangeGesture();
    }
    else
    {
        const auto lowPassMoved = handle == lowPassHandle;
        // Only the typed side takes f; the other keeps its current value before the gap rule may
        // shift it.
        auto hp = lowPassMoved ? parameterRealValue (hpFreq, fallbackHighPassHz) : f;
        auto lp = lowPassMoved ? f : parameterRealValue (lpFreq, fallbackLowPassHz);
        enforceFilterGap (hp, lp, lowPassMoved);

        // Both gestures are opened before either value is written, and closed in reverse order.
        hpFreq->beginChangeGesture();
        lpFreq->beginChangeGesture();
        setParameterFromReal (hpFreq, hp);
        setParameterFromReal (lpFreq, lp);
        lpFreq->endChangeGesture();
        hpFreq->endChangeGesture();
    }

    // forceRefresh forgets the polled values, so the new ones are read back at once.
    curveDirty = true;
    forceRefresh();
    repaint();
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
    // The IN/OUT badge cannot be hovered while DRY is shown, because it is then empty.
    const auto inOut = ! stageIsDry && inOutBadgeBounds().contains (p);
    const auto wetDry = wetDryBadgeBounds().contains (p);
    const auto onSwitch = powerSwitchBounds().contains (p);

    // With nothing changed, the tooltip, cursor and repaint are skipped on each move.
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

    // Over a badge or the switch the handle hover is dropped, so only one spot is highlighted.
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

    // Back to the default cursor.
    setMouseCursor (juce::MouseCursor());
}

void EqCurve::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (powerSwitchBounds().contains (p))
    {
        // Index 2 is DRY, 1 is OUT and 0 is IN; the switch writes 0 when the stage is on and 1
        // when it is off.
        writeNormalised (stageOnParams[stageIsDry ? 2u : (stageIsOut ? 1u : 0u)], isStageOn() ? 0.0f : 1.0f);
        forceRefresh();
        repaint();
        return;
    }

    // The switch and the badges are tested before the handles, so they win over a handle lying
    // underneath.
    if (! stageIsDry && inOutBadgeBounds().contains (p))
    {
        // Swaps IN and OUT while staying on the wet side.
        setStage (false, ! stageIsOut);
        repaint();
        return;
    }

    if (wetDryBadgeBounds().contains (p))
    {
        // Flips DRY and passes the current stageIsOut, so leaving DRY goes back to the wet stage
        // shown before.
        setStage (! stageIsDry, stageIsOut);
        repaint();
        return;
    }

    const auto handle = hitTestHandle (p);

    // A right click opens the entry and never starts a drag.
    if (e.mods.isRightButtonDown())
    {
        auto* frequency = frequencyParameterOf (handle);
        if (frequency == nullptr)
            return;

        const auto at = handlePosition (handle, plotBounds());
        // A 62 by 16 box centred on the handle: a handle at (100.4, 50.6) gives (69, 43, 62, 16).
        const juce::Rectangle<int> anchor ((int) std::lround (at.x) - 31, (int) std::lround (at.y) - 8, 62, 16);
        // With no scheme taken yet, the first registered scheme colours the box.
        const auto* colours = scheme != nullptr ? scheme : &colourSchemeAt (0);
        // The entry may commit after the curve is gone; the safe pointer then turns the callback
        // into a no-op.
        juce::Component::SafePointer<EqCurve> safe (this);
        freqEditor.open (*this, qfn::TypedValueEntry::fittedInside (anchor, getLocalBounds()),
                         formatFrequency (parameterRealValue (frequency, 0.0f)),
                         qfn::TypedValueEntry::frequencyBox (*colours, std::min (getHeight(), anchor.getHeight())),
                         [safe, handle] (const juce::String& text)
                         {
                             if (auto* curve = safe.getComponent())
                                 curve->commitTypedFrequency (handle, text);
                         });
        return;
    }

    if (handle < 0)
        return;

    // Whether ctrl is held at the press sets the starting mode; mouseDrag follows it as it
    // changes.
    const auto fine = e.mods.isCtrlDown();
    dragHandle = handle;
    captureDragStart (handle, p, fine);
    // These gestures stay open for the whole drag and are closed by endDrag.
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

    // 44 pixels up gives round (1.47) = 1 step, clamped to the four places of the cycle.
    const auto position = juce::jlimit (0, 3, dragStartSlopePos + (int) std::lround (-dy / fineSlopePixels));
    const auto index = slopeCycleOrder[(size_t) position];
    // Only a new slope is written, so staying within a step sends nothing to the host.
    if (index != slopeIndexOf (slope))
        slope->setValueNotifyingHost (slope->convertTo0to1 ((float) index));
}

void EqCurve::dragBell (int handle, juce::Point<float> p)
{
    const auto plot = plotBounds();
    // The frequency ratio of the two x positions: moving a third of the width right multiplies the
    // start frequency by 10, wherever the drag began.
    const auto ratio = xToFrequency (p.x, plot.getWidth())
                     / std::max (xToFrequency (dragStartPos.x, plot.getWidth()), lowestRatioBase);
    const auto& b = bells[handle == bell2Handle ? 1u : 0u];
    setParameterFromReal (b.freq, dragStartFreq * ratio);
    // Moving up by levelRange pixels adds 18 dB; on a plot 200 high, 47 pixels up adds 9 dB.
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
    // The partner is clamped to the axis too, so the gap rule works on values inside 20 Hz .. 20
    // kHz.
    const auto partner = juce::jlimit (lowestHz, highestHz, dragPartnerFreq);
    auto hp = lowPass ? partner : moved;
    auto lp = lowPass ? moved : partner;
    enforceFilterGap (hp, lp, lowPass);
    setParameterFromReal (hpFreq, hp);
    setParameterFromReal (lpFreq, lp);

    // At its off position the edge has no level to set.
    const auto f = lowPass ? parameterRealValue (lpFreq, lp) : parameterRealValue (hpFreq, hp);
    // A low-pass at 20 kHz or a high-pass at 20 Hz counts as off.
    if (lowPass ? f >= highestHz : f <= lowestHz)
        return;

    // The handle's height is absolute: the edge's own level at its corner is half a shelf's gain,
    // or 20 log10 (Q) for a resonant section, on top of what the other filters add there.
    const auto others = totalResponseDb (f) - edgeResponseDb (lowPass, f);
    const auto mouseDb = juce::jlimit (-levelSpanDb, levelSpanDb,
                                       (plot.getHeight() * 0.5f + 1.0f - p.y) / levelRange (plot.getHeight()) * levelSpanDb);
    // The edge's own share at its corner is the mouse level less what the rest of the stage adds
    // there.
    const auto target = mouseDb - others;

    // A shelf's corner sits at half its gain, so a target of -3 dB writes -6 dB. A resonant
    // section writes Q = 10^(target / 20): 6 dB gives about 2, and 0 dB gives 1.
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
    // Pressing or releasing ctrl mid-drag re-anchors at the current position, so switching modes
    // makes no jump.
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

    // Marks the response to be drawn again after the values written by the drag.
    curveDirty = true;
    repaint();
}

void EqCurve::mouseUp (const juce::MouseEvent& e)
{
    endDrag();
    // The handle moved with the mouse, so the hover is tested again at the release point.
    hoverHandle = hitTestHandle (e.position);
    updateTooltip();
    setCursorFor (false, false, hoverHandle >= 0);
    repaint();
}

void EqCurve::endDrag()
{
    if (dragHandle >= 0)
        forEachDragParameter (dragHandle, [] (juce::RangedAudioParameter& parameter) { parameter.endChangeGesture(); });

    dragHandle = -1;
    dragFine = false;
}

void EqCurve::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto handle = hitTestHandle (e.position);
    if (handle < 0)
        return;

    // Each reset is its own gesture, and absent parameters are skipped.
    auto resetToDefault = [] (juce::RangedAudioParameter* p)
    {
        if (p != nullptr)
            writeNormalised (p, p->getDefaultValue());
    };

    if (handle == bell1Handle || handle == bell2Handle)
    {
        // A bell resets only its gain; its frequency and Q stay.
        resetToDefault (bells[handle == bell2Handle ? 1u : 0u].gain);
    }
    else
    {
        const auto lowPass = handle == lowPassHandle;
        // An edge resets its frequency, resonance and shelf gain, but keeps its slope.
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
    // A drag holds the handle's gestures open already (and a ctrl-drag edits the same Q or slope): a
    // wheel turn in the middle of it would open a second gesture inside the first.
    if (dragHandle >= 0)
        return;

    const auto handle = hitTestHandle (e.position);
    if (handle < 0)
        return;

    // A reversed wheel is flipped, so every wheel turns the same way on screen.
    const auto direction = wheel.isReversed ? -1.0f : 1.0f;

    if (handle == bell1Handle || handle == bell2Handle)
    {
        auto* q = bells[handle == bell2Handle ? 1u : 0u].q;
        // Scaled into normalised Q units: a deltaY of 0.1 adds 0.06.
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
    // A new handle or a change of direction starts the count again. A zero accumulator also counts
    // as a change for positive travel, which only resets it to zero.
    if (handle != wheelHandle || (delta > 0.0f) != (wheelAccumulator > 0.0f))
    {
        wheelHandle = handle;
        wheelAccumulator = 0.0f;
    }
    wheelAccumulator += delta;

    // Truncates toward zero: 0.6 of travel gives 2 steps and keeps 0.1, while -0.3 gives -1 step
    // and keeps -0.05.
    const auto steps = (int) (wheelAccumulator / wheelSlopeStep);
    if (steps == 0)
        return;
    wheelAccumulator -= (float) steps * wheelSlopeStep;

    const auto current = slopeIndexOf (slope);
    // Clamped to the four places of the slope cycle.
    const auto position = juce::jlimit (0, 3, slopeCyclePosition (current) + steps);
    const auto index = slopeCycleOrder[(size_t) position];
    if (index == current)
        return;

    writeNormalised (slope, slope->convertTo0to1 ((float) index));
    curveDirty = true;
    forceRefresh();
    repaint();
}
