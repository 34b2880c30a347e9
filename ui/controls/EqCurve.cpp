// The EQ curve component: polling its stage, feeding its analyser, and everything the mouse does on it.

#include "ui/controls/EqCurve.h"

#include "processor/FrequencyText.h"
#include "processor/ScopeRing.h"
#include "ui/controls/EqCurveAxes.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/KnubLnF.h"

#include <cmath>

namespace qfn
{
namespace
{
// A fine drag changes the normalised Q by dy / 90. For example, 45 px up raises it by 0.5.
constexpr float fineQPixels = 90.0f;     // a fine drag over 90 px spans the whole Q range
constexpr float fineSlopePixels = 30.0f; // one slope step per 30 px
constexpr float wheelQScale = 0.6f;
constexpr float wheelSlopeStep = 0.25f;  // wheel travel of one slope step
// This is the lower bound of the divisor in the drag ratio, so a drag that starts at 0 Hz or below
// cannot divide by zero or flip sign.
constexpr float lowestRatioBase = 0.001f;

const char* const dryOnlyNote = "Only does anything while MIX is below 100 %";

// The easing is the same in both directions, so a tween reversed halfway retraces its path.
Tween makeTween (int durationMs)
{
    return Tween::fromZeroToOne (durationMs, TweenEasing::sineOut, TweenEasing::sineOut);
}

// Each single write gets its own begin/end pair, so a click, double click or wheel step reaches
// the host as one complete gesture. A null parameter is ignored.
void writeNormalised (juce::RangedAudioParameter* p, float normalised)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}
} // namespace

EqCurve::EqCurve (juce::AudioProcessorValueTreeState& tree)
    : model (tree)
{
    switchHoverTween = makeTween (120);
    switchTween = makeTween (160);
    curveTween = makeTween (160);

    // The curve starts with dry false and out true. setStage also polls, sets the tooltip and
    // repaints.
    setStage (false, true);
}

EqCurve::~EqCurve()
{
    // A curve deleted in the middle of a drag (the editor closing) still closes its gestures: a host
    // recording automation must never see a gesture begin without its end.
    endDrag();

    // This leaves the ring's tap at none, as analyser.stop() does, so no tap stays selected for a
    // curve that is gone.
    if (scopeRing != nullptr && scopeRing->getSelectedTap() != ScopeRing::none)
        scopeRing->setSelectedTap (ScopeRing::none);
}

//==============================================================================
void EqCurve::setStage (bool dry, bool out)
{
    model.setStage (dry, out);
    painter.responseChanged();
    // The analyser is cleared because the spectrum of the previous stage's tap must not stay on
    // screen for the new stage.
    analyser.reset();
    painter.spectrumChanged();

    updateTooltip();
    // Forgetting the polled values makes the next poll read every parameter of the new stage as
    // changed.
    forceRefresh();
    repaint();
}

void EqCurve::refresh()
{
    const auto changed = model.poll();
    const auto on = model.isStageOn();

    // On the first refresh both tweens start toward the stage's current state with the third
    // argument true. Later starts pass false and only follow changes of the stage.
    if (! tweensStarted)
    {
        FrameClock::startTween (switchTween, on, true, *this);
        FrameClock::startTween (curveTween, on, true, *this);
        tweensStarted = true;
    }
    // Only a tween pointing away from the stage's state is restarted, so a tween already under way
    // keeps running.
    for (auto* tween : { &switchTween, &curveTween })
        if (tween->forward != on)
            FrameClock::startTween (*tween, on, false, *this);

    // With no parameter change and no tween moving, the frame ends after the poll without
    // repainting.
    if (! changed && ! isAnimating())
        return;

    if (changed)
        painter.responseChanged();
    repaint();
}

void EqCurve::forceRefresh()
{
    model.forgetPolledValues();
    refresh();
}

bool EqCurve::isAnimating() const noexcept
{
    return ! switchTween.isAtRest() || ! curveTween.isAtRest() || ! switchHoverTween.isAtRest();
}

void EqCurve::lookAndFeelChanged()
{
    followScheme();
}

void EqCurve::parentHierarchyChanged()
{
    followScheme();
}

void EqCurve::followScheme()
{
    // The scheme is looked up again when the look-and-feel or the parent chain changes, since
    // either can change which scheme applies.
    painter.setScheme (KnubLnF::findScheme (*this));
    repaint();
}

void EqCurve::setSampleRate (double rate)
{
    // An unchanged rate makes setSampleRate return false, which saves the response rebuild and the
    // repaint.
    if (! model.setSampleRate (rate))
        return;
    painter.responseChanged();
    repaint();
}

bool EqCurve::updateAnalyser (float dt, bool running)
{
    if (scopeRing == nullptr)
        return false;

    // The tap follows the edited stage: the DRY stage reads dryAfterEq, and the WET stage reads
    // afterOutputEq or afterInputEq depending on out.
    const auto tap = model.isDryStage() ? ScopeRing::dryAfterEq
                                        : (model.isOutStage() ? ScopeRing::afterOutputEq : ScopeRing::afterInputEq);
    const auto changed = running ? analyser.feed (*scopeRing, tap, model.getSampleRate(), model.dryLevelOffsetDb(), dt)
                                 : analyser.stop (*scopeRing);
    if (changed)
    {
        painter.spectrumChanged();
        repaint();
    }
    return changed;
}

//==============================================================================
juce::Rectangle<float> EqCurve::plotBounds() const
{
    return EqCurveAxes::plotFor (getWidth(), getHeight());
}

juce::Rectangle<float> EqCurve::inOutBadgeBounds() const
{
    return EqCurveAxes::inOutBadgeFor (getWidth(), model.isDryStage());
}

juce::Rectangle<float> EqCurve::wetDryBadgeBounds() const
{
    return EqCurveAxes::wetDryBadgeFor (getWidth());
}

juce::Rectangle<float> EqCurve::powerSwitchBounds()
{
    return EqCurveAxes::powerSwitch();
}

juce::Point<float> EqCurve::handlePosition (int handle, juce::Rectangle<float> plot) const
{
    return EqCurveAxes::handlePosition (model, handle, plot);
}

int EqCurve::hitTestHandle (juce::Point<float> p) const
{
    const auto plot = plotBounds();
    // Only handles closer than hitRadius count, and the nearest one wins. Because the test is
    // strict, a tie goes to the lower handle number.
    auto best = hitRadius;
    auto result = -1;
    for (int handle = 0; handle < Model::numHandles; ++handle)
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

//==============================================================================
void EqCurve::updateTooltip()
{
    juce::String text;
    const auto dry = model.isDryStage();

    // The badges and the switch take the tooltip before any handle, matching mouseMove, which
    // clears the hovered handle while the mouse is over one of them.
    if (inOutBadgeHovered)
        text = "IN / OUT - Which stage you are editing: the EQ before the effects, or the one after them. Click to swap";
    else if (wetDryBadgeHovered)
        text = dry ? juce::String ("DRY - Editing the EQ on the unprocessed signal. ") + dryOnlyNote + ". Click for WET"
                   : juce::String ("WET - Editing the EQ on the processed signal. Click for DRY");
    else if (switchHovered)
        text = dry ? juce::String ("Turns the DRY EQ on or off. ") + dryOnlyNote
                   : juce::String ("Turns this EQ on or off");
    else if (hoverHandle >= 0 && hoverHandle < Model::numHandles)
    {
        const juce::String quantity = Model::isEdgeHandle (hoverHandle) ? "slope" : "Q";
        text = "Ctrl + click + drag to change " + quantity + ". Scroll to change " + quantity + ". Right click to set frequency";
    }

    setTooltip (text);
}

void EqCurve::captureDragStart (int handle, juce::Point<float> p, bool fine)
{
    // Every later drag event is computed from these anchor values rather than from the previous
    // event, so rounding does not accumulate.
    dragStartPos = p;
    dragFine = fine;

    if (Model::isEdgeHandle (handle))
    {
        const auto lowPass = handle == Model::lowPassHandle;
        dragStartFreq = model.edgeFrequency (lowPass);
        dragPartnerFreq = model.edgeFrequency (! lowPass);
        const auto* slope = model.edge (lowPass).slope;
        // A missing slope parameter counts as the 12 position.
        dragStartSlopePos = Model::slopeCyclePosition (slope != nullptr ? Model::slopeIndexOf (slope) : Model::slope12);
        return;
    }

    const auto bell = Model::bellOf (handle);
    dragStartFreq = model.bellFrequency (bell);
    dragStartGain = model.bellGainDb (bell);
    const auto* q = model.bell (bell).q;
    // Q is kept normalised (0..1) because fineDrag works in normalised steps.
    dragStartQ = q != nullptr ? q->getValue() : 0.0f;
}

template <typename Fn>
void EqCurve::forEachDragParameter (int handle, Fn&& fn) const
{
    // Begin and end gestures both come from this list, so they always pair up. An edge drag lists
    // both edge frequencies because moving one can push the other, followed by its own slope,
    // resonance and shelf.
    std::array<juce::RangedAudioParameter*, 5> list {};
    if (Model::isBellHandle (handle))
    {
        const auto& b = model.bell (Model::bellOf (handle));
        list = { b.frequency, b.gain, b.q, nullptr, nullptr };
    }
    else if (Model::isEdgeHandle (handle))
    {
        const auto& own = model.edge (handle == Model::lowPassHandle);
        list = { model.edge (false).frequency, model.edge (true).frequency, own.slope, own.resonance, own.shelf };
    }

    for (auto* p : list)
        if (p != nullptr)
            fn (*p);
}

void EqCurve::commitTypedFrequency (int handle, const juce::String& text)
{
    auto* parameter = model.frequencyParameterOf (handle);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // The current value is the fallback for text that does not parse. The result is always limited
    // to the parameter's range.
    const auto f = juce::jlimit (range.start, range.end, parseFrequency (text, Model::plainValue (parameter, 0.0f)));

    auto* hpFreq = model.edge (false).frequency;
    auto* lpFreq = model.edge (true).frequency;
    if (! Model::isEdgeHandle (handle) || hpFreq == nullptr || lpFreq == nullptr)
    {
        parameter->beginChangeGesture();
        Model::setPlainValue (parameter, f);
        parameter->endChangeGesture();
    }
    else
    {
        const auto lowPassMoved = handle == Model::lowPassHandle;
        auto hp = lowPassMoved ? model.edgeFrequency (false) : f;
        auto lp = lowPassMoved ? f : model.edgeFrequency (true);
        // A typed edge frequency goes through the same gap rule as a drag, with the moved side
        // named by the third argument, so the partner may be written too.
        model.enforceFilterGap (hp, lp, lowPassMoved);

        // Both frequencies are written inside open gestures, and the gestures close in reverse
        // order of opening.
        hpFreq->beginChangeGesture();
        lpFreq->beginChangeGesture();
        Model::setPlainValue (hpFreq, hp);
        Model::setPlainValue (lpFreq, lp);
        lpFreq->endChangeGesture();
        hpFreq->endChangeGesture();
    }

    responseEdited();
}

void EqCurve::responseEdited()
{
    painter.responseChanged();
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
    // The IN / OUT badge only counts on the WET stage; mouseDown applies the same rule.
    const auto inOut = ! model.isDryStage() && inOutBadgeBounds().contains (p);
    const auto wetDry = wetDryBadgeBounds().contains (p);
    const auto onSwitch = powerSwitchBounds().contains (p);

    // If nothing changed, the tween, cursor, tooltip and repaint are skipped, so moving the mouse
    // within one spot costs only the bounds checks.
    if (inOut == inOutBadgeHovered && wetDry == wetDryBadgeHovered && onSwitch == switchHovered)
        return;

    inOutBadgeHovered = inOut;
    wetDryBadgeHovered = wetDry;
    switchHovered = onSwitch;
    updateTooltip();
    FrameClock::startTween (switchHoverTween, onSwitch, false, *this);
    setCursorFor (false, false, inOut || wetDry || onSwitch);
    repaint();
}

void EqCurve::mouseMove (const juce::MouseEvent& e)
{
    updateSpotHover (e.position);

    // While a badge or the switch is under the mouse, no handle is hovered, even if one lies under
    // the same point.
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
        FrameClock::startTween (switchHoverTween, false, false, *this);
        updateTooltip();
        repaint();
    }

    if (hoverHandle != -1)
    {
        hoverHandle = -1;
        updateTooltip();
        repaint();
    }

    // The cursor goes back to the default when the mouse leaves.
    setMouseCursor (juce::MouseCursor());
}

void EqCurve::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    // The hit tests run in a fixed order: the switch, the IN / OUT badge, the WET / DRY badge, and
    // only then a handle. A spot therefore wins over a handle drawn under it.
    if (powerSwitchBounds().contains (p))
    {
        // The switch is toggled from the polled state: 0 when on and 1 when off.
        writeNormalised (model.stageSwitch(), isStageOn() ? 0.0f : 1.0f);
        forceRefresh();
        repaint();
        return;
    }

    if (! model.isDryStage() && inOutBadgeBounds().contains (p))
    {
        setStage (false, ! model.isOutStage());
        repaint();
        return;
    }

    if (wetDryBadgeBounds().contains (p))
    {
        setStage (! model.isDryStage(), model.isOutStage());
        repaint();
        return;
    }

    const auto handle = hitTestHandle (p);

    if (e.mods.isRightButtonDown())
    {
        auto* frequency = model.frequencyParameterOf (handle);
        if (frequency == nullptr)
            return;

        const auto at = handlePosition (handle, plotBounds());
        // The entry box is 62 x 16 px, centred on the handle's rounded position, and then fitted
        // inside the component.
        const juce::Rectangle<int> anchor ((int) std::lround (at.x) - 31, (int) std::lround (at.y) - 8, 62, 16);
        const auto& colours = KnubLnF::schemeFor (*this);
        // The entry can be committed after the curve is deleted. The safe pointer then yields null
        // and the text is dropped.
        juce::Component::SafePointer<EqCurve> safe (this);
        freqEditor.open (*this, qfn::TypedValueEntry::fittedInside (anchor, getLocalBounds()),
                         formatFrequency (Model::plainValue (frequency, 0.0f)),
                         qfn::TypedValueEntry::frequencyBox (colours, std::min (getHeight(), anchor.getHeight())),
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
    // Every parameter the drag may write gets a gesture opened here, and endDrag closes the same
    // list.
    forEachDragParameter (handle, [] (juce::RangedAudioParameter& parameter) { parameter.beginChangeGesture(); });
    setCursorFor (true, fine, false);
    repaint();
}

void EqCurve::fineDrag (int handle, float dy)
{
    if (Model::isBellHandle (handle))
    {
        if (auto* q = model.bell (Model::bellOf (handle)).q)
            q->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartQ - dy / fineQPixels));
        return;
    }

    auto* slope = model.edge (handle == Model::lowPassHandle).slope;
    if (slope == nullptr)
        return;

    // One step every 30 px, rounded to the nearest step. With a start position of 1, a drag of 60
    // px up gives position 3, and just 15 px up already rounds to one step.
    const auto position = juce::jlimit (0, 3, dragStartSlopePos + (int) std::lround (-dy / fineSlopePixels));
    const auto index = Model::slopeCycleOrder[(size_t) position];
    // The slope is written only when the index changes, so small movements send the host nothing.
    if (index != Model::slopeIndexOf (slope))
        slope->setValueNotifyingHost (slope->convertTo0to1 ((float) index));
}

void EqCurve::dragBell (int handle, juce::Point<float> p)
{
    const auto plot = plotBounds();
    // The new frequency is the anchor frequency times the ratio of the mouse's frequency to the
    // anchor's, so a drag moves the handle by a frequency ratio.
    const auto ratio = EqCurveAxes::xToFrequency (p.x, plot.getWidth())
                     / std::max (EqCurveAxes::xToFrequency (dragStartPos.x, plot.getWidth()), lowestRatioBase);
    const auto& b = model.bell (Model::bellOf (handle));
    Model::setPlainValue (b.frequency, dragStartFreq * ratio);
    // The gain follows the vertical distance from the anchor, converted from pixels to dB by the
    // plot's level scale. Moving up raises it.
    Model::setPlainValue (b.gain, dragStartGain - (p.y - dragStartPos.y) / EqCurveAxes::levelRange (plot.getHeight())
                                                      * EqCurveAxes::levelSpanDb);
}

void EqCurve::dragEdge (int handle, juce::Point<float> p)
{
    const auto plot = plotBounds();
    const auto lowPass = handle == Model::lowPassHandle;
    const auto ratio = EqCurveAxes::xToFrequency (p.x, plot.getWidth())
                     / std::max (EqCurveAxes::xToFrequency (dragStartPos.x, plot.getWidth()), lowestRatioBase);

    // Every event starts again from the anchor, so dragging back undoes a push of the partner.
    const auto moved = juce::jlimit (EqCurveAxes::lowestHz, EqCurveAxes::highestHz, dragStartFreq * ratio);
    const auto partner = juce::jlimit (EqCurveAxes::lowestHz, EqCurveAxes::highestHz, dragPartnerFreq);
    auto hp = lowPass ? partner : moved;
    auto lp = lowPass ? moved : partner;
    model.enforceFilterGap (hp, lp, lowPass);
    auto* hpFreq = model.edge (false).frequency;
    auto* lpFreq = model.edge (true).frequency;
    Model::setPlainValue (hpFreq, hp);
    Model::setPlainValue (lpFreq, lp);

    // At its off position the edge has no level to set.
    const auto f = lowPass ? Model::plainValue (lpFreq, lp) : Model::plainValue (hpFreq, hp);
    // A low-pass at or above the top frequency, or a high-pass at or below the bottom one, is off.
    // In that case its level parameters are left alone.
    if (lowPass ? f >= EqCurveAxes::highestHz : f <= EqCurveAxes::lowestHz)
        return;

    // The handle's height is absolute: the edge's own level at its corner is half a shelf's gain,
    // or 20 log10 (Q) for a resonant section, on top of what the other filters add there.
    const auto others = model.totalResponseDb (f) - model.edgeResponseDb (lowPass, f);
    const auto mouseDb = juce::jlimit (-EqCurveAxes::levelSpanDb, EqCurveAxes::levelSpanDb,
                                       (plot.getHeight() * 0.5f + 1.0f - p.y) / EqCurveAxes::levelRange (plot.getHeight())
                                           * EqCurveAxes::levelSpanDb);
    // For example, with the mouse at +6 dB and the other filters giving +2 dB there, the target is
    // 4 dB. A shelf then gets 8 dB, and a resonant section gets Q = 10^(4 / 20), about 1.58.
    const auto target = mouseDb - others;

    const auto& edge = model.edge (lowPass);
    if (Model::slopeIndexOf (edge.slope) == Model::slopeShelf)
        Model::setPlainValue (edge.shelf, 2.0f * target);
    else
        Model::setPlainValue (edge.resonance, std::pow (10.0f, target / 20.0f));
}

void EqCurve::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle < 0)
        return;

    const auto handle = dragHandle;
    const auto fine = e.mods.isCtrlDown();
    // Pressing or releasing Ctrl mid-drag re-anchors at the current point, so switching mode does
    // not make the value jump.
    if (fine != dragFine)
    {
        captureDragStart (handle, e.position, fine);
        setCursorFor (true, fine, false);
    }

    if (fine)
        fineDrag (handle, e.position.y - dragStartPos.y);
    else if (Model::isBellHandle (handle))
        dragBell (handle, e.position);
    else
        dragEdge (handle, e.position);

    painter.responseChanged();
    repaint();
}

void EqCurve::mouseUp (const juce::MouseEvent& e)
{
    // The gestures close before the hover is worked out again from the release point.
    endDrag();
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

    auto resetToDefault = [] (juce::RangedAudioParameter* p)
    {
        if (p != nullptr)
            writeNormalised (p, p->getDefaultValue());
    };

    // A double click on a bell resets only its gain. On an edge it resets frequency, resonance and
    // shelf, but not the slope.
    if (Model::isBellHandle (handle))
    {
        resetToDefault (model.bell (Model::bellOf (handle)).gain);
    }
    else
    {
        const auto& edge = model.edge (handle == Model::lowPassHandle);
        resetToDefault (edge.frequency);
        resetToDefault (edge.resonance);
        resetToDefault (edge.shelf);
    }

    responseEdited();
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

    // Reversed wheel input is flipped so that the same physical direction always moves the same
    // way.
    const auto direction = wheel.isReversed ? -1.0f : 1.0f;

    if (Model::isBellHandle (handle))
    {
        auto* q = model.bell (Model::bellOf (handle)).q;
        // Wheel events with almost no vertical travel are ignored, so they open no gesture.
        const auto delta = direction * wheel.deltaY * wheelQScale;
        if (q == nullptr || std::abs (delta) < 1.0e-6f)
            return;
        writeNormalised (q, juce::jlimit (0.0f, 1.0f, q->getValue() + delta));
        responseEdited();
        return;
    }

    auto* slope = model.edge (handle == Model::lowPassHandle).slope;
    if (slope == nullptr)
        return;

    // Travel accumulates per handle and direction; every 0.25 of it is one slope step.
    const auto delta = direction * wheel.deltaY;
    // The accumulator starts again when the handle changes or the travel changes sign, so leftover
    // travel never carries into the other direction.
    if (handle != wheelHandle || (delta > 0.0f) != (wheelAccumulator > 0.0f))
    {
        wheelHandle = handle;
        wheelAccumulator = 0.0f;
    }
    wheelAccumulator += delta;

    // The step count truncates toward zero in both directions. For example, three events of 0.1
    // make 0.3, which is one step, and 0.05 is kept.
    const auto steps = (int) (wheelAccumulator / wheelSlopeStep);
    if (steps == 0)
        return;
    wheelAccumulator -= (float) steps * wheelSlopeStep;

    const auto current = Model::slopeIndexOf (slope);
    const auto position = juce::jlimit (0, 3, Model::slopeCyclePosition (current) + steps);
    const auto index = Model::slopeCycleOrder[(size_t) position];
    // Once the position is limited at either end of the cycle, further travel writes nothing.
    if (index == current)
        return;

    writeNormalised (slope, slope->convertTo0to1 ((float) index));
    responseEdited();
}

//==============================================================================
void EqCurve::paint (juce::Graphics& g)
{
    // Until a scheme is found, nothing is painted.
    if (painter.getScheme() == nullptr)
        return;

    qfn::EqCurvePainter::Frame frame;
    frame.hoverHandle = hoverHandle;
    frame.dragHandle = dragHandle;
    frame.inOutBadgeHovered = inOutBadgeHovered;
    frame.wetDryBadgeHovered = wetDryBadgeHovered;
    // Tweens advance only when painted, so each repaint moves them one frame.
    frame.stageOn = FrameClock::advanceTween (curveTween, *this);
    frame.switchHover = FrameClock::advanceTween (switchHoverTween, *this);
    frame.switchOn = FrameClock::advanceTween (switchTween, *this);

    // Levels are passed only when the analyser holds data. Otherwise the painter gets null.
    painter.paint (g, getWidth(), getHeight(), model, analyser.hasData() ? &analyser.levels() : nullptr, frame);
}

void EqCurve::resized()
{
    // A new size invalidates both cached drawings, since their geometry depends on the component's
    // size.
    painter.responseChanged();
    painter.spectrumChanged();
}
} // namespace qfn
