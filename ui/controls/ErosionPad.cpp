// The fuzz tone's XY pad: its mouse gestures on the tone parameters, the tone filter's curve, and its painting.

#include "ui/controls/ErosionPad.h"
#include "ui/controls/KnubLnF.h"

#include "dsp/Erosion.h"
#include "presets/ColourSchemeRegistry.h"
#include "processor/FrequencyText.h"
#include "processor/ParameterIds.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/PowerSwitchTile.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr float frameInset = 4.0f;   // pad area inside the component edge
constexpr float axisInset = 5.0f;    // frequency axis inside the pad area
constexpr float handleTopGap = 5.0f; // buzz 1 puts the handle this far below the top edge
// Fallbacks for an absent tone frequency or width parameter.
constexpr float missingFrequencyHz = 4000.0f;
constexpr float missingWidth = 1.0f;
// Normalised threshold below which a polled parameter move does not trigger a repaint.
constexpr float changeThreshold = 1.0e-5f;

// Computed once at static initialisation. These two values define the log axis shared by
// axisFraction, frequencyAtX and makeCurvePoints.
const float logMinimum = std::log10 (ErosionPad::minimumHz);
const float padLogSpan = std::log10 (ErosionPad::maximumHz) - std::log10 (ErosionPad::minimumHz);

/** Fraction 0..1 of the log-frequency axis at `hz`. */
float axisFraction (float hz)
{
    // hz is floored at 1e-6 so log10 never sees zero or a negative value. minimumHz maps to 0 and
    // maximumHz to 1; frequencies outside that span give fractions outside 0..1, unclamped.
    return (std::log10 (std::max (hz, 1.0e-6f)) - logMinimum) / padLogSpan;
}

/** A colour alpha byte from a fraction: 0 at or below 0, 255 at or above 1, else rounded half to even. */
juce::uint8 alphaByte (float fraction)
{
    // The negated comparison also maps NaN to 0.
    if (! (fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 255;
    // For example, 0.28 gives 71.4, which rounds to 71.
    return (juce::uint8) qfn::nearestEven (fraction * 255.0f);
}

juce::Colour withAlpha (juce::Colour colour, float fraction)
{
    return colour.withAlpha (alphaByte (fraction));
}

/** Plain value of a parameter: its normalised value clamped to 0..1, converted and snapped. */
float plainValueOf (const juce::RangedAudioParameter* parameter, float fallback)
{
    // An absent parameter reads as the fallback.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : fallback;
}

/** One complete gesture that sets a normalised value. */
void setAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    // Begin, set and end together, so a host records one discrete automation step per click, wheel
    // turn or typed entry.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

/** The normalised value of a plain value: snapped to a legal value, converted, clamped to 0..1. */
float normalisedOf (const juce::RangedAudioParameter& parameter, float plainValue)
{
    return juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (plainValue));
}
} // namespace

// The power switch's 15-pixel square at the top-left corner. The same rectangle is used for hit
// tests and for drawing.
const juce::Rectangle<float> ErosionPad::switchBounds { 4.0f, 4.0f, 15.0f, 15.0f };

ErosionPad::ErosionPad (juce::AudioProcessorValueTreeState& state)
    : buzzParameter (state.getParameter (qfn::ids::buzz)),
      toneFrequencyParameter (state.getParameter (qfn::ids::fuzzToneFreq)),
      toneWidthParameter (state.getParameter (qfn::ids::fuzzToneWidth)),
      toneOnParameter (state.getParameter (qfn::ids::fuzzToneOn))
{
    // The switch tween's timing and easing. The hover tween copies them with a shorter 120 ms
    // duration.
    switchTween.durationMs = 160;
    switchTween.easeForward = TweenEasing::sineOut;
    switchTween.easeBackward = TweenEasing::sineOut;
    switchHoverTween = switchTween;
    switchHoverTween.durationMs = 120;

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ErosionPad::~ErosionPad()
{
    // A pad deleted in the middle of a drag (the editor closing) still closes its gestures: a host
    // recording automation must never see a gesture begin without its end.
    endDrag();
}

//==============================================================================
juce::Rectangle<float> ErosionPad::getPadArea() const
{
    // Sizes are floored at 0 so a component smaller than the insets yields an empty area, not a
    // negative one.
    return { frameInset, frameInset, std::max ((float) getWidth() - 2.0f * frameInset, 0.0f),
             std::max ((float) getHeight() - 2.0f * frameInset, 0.0f) };
}

float ErosionPad::frequencyAtX (float x, juce::Rectangle<float> area)
{
    // The axis spans the area minus axisInset on each side. The divisor is floored at 1 for very
    // narrow pads, and x outside the axis clamps to minimumHz or maximumHz.
    const auto fraction = juce::jlimit (0.0f, 1.0f, (x - area.getX() - axisInset) / std::max (area.getWidth() - 2.0f * axisInset, 1.0f));
    return std::pow (10.0f, logMinimum + padLogSpan * fraction);
}

juce::Point<float> ErosionPad::getHandlePosition (juce::Rectangle<float> area) const
{
    // The frequency is clamped to the axis so that an out-of-range value still keeps the handle on
    // the pad.
    const auto hz = juce::jlimit (minimumHz, maximumHz, getFrequency());
    const auto x = area.getX() + axisInset + (area.getWidth() - 2.0f * axisInset) * axisFraction (hz);
    // Buzz 0 puts the handle on the bottom edge and buzz 1 puts it handleTopGap below the top.
    const auto y = area.getBottom() - (area.getHeight() - handleTopGap) * juce::jlimit (0.0f, 1.0f, getBuzzNormalised());
    return { x, y };
}

bool ErosionPad::isToneOn() const
{
    // An absent switch counts as off here, so the curve is drawn flat and the pad dimmed.
    return toneOnParameter != nullptr && toneOnParameter->getValue() > 0.5f;
}

float ErosionPad::getFrequency() const
{
    return plainValueOf (toneFrequencyParameter, missingFrequencyHz);
}

float ErosionPad::getToneWidth() const
{
    return plainValueOf (toneWidthParameter, missingWidth);
}

float ErosionPad::getBuzzNormalised() const
{
    return buzzParameter != nullptr ? buzzParameter->getValue() : 0.0f;
}

juce::String ErosionPad::getReadoutText() const
{
    const auto width = getToneWidth();
    // When erosionFade of the width is 0 or less the curve is a flat line, so the readout shows
    // FLAT instead of the width.
    return formatFrequency (getFrequency())
           + (qfn::dsp::erosionFade (width) <= 0.0f ? juce::String ("   FLAT") : "   W " + juce::String (width, 2));
}

float ErosionPad::distanceToHandle (juce::Point<float> position) const
{
    return position.getDistanceFrom (getHandlePosition (getPadArea()));
}

//==============================================================================
void ErosionPad::refresh()
{
    // polledValues is indexed in this fixed order.
    const std::array<const juce::RangedAudioParameter*, 4> polled { buzzParameter, toneFrequencyParameter,
                                                                     toneWidthParameter, toneOnParameter };
    auto changed = false;

    for (size_t i = 0; i < polled.size(); ++i)
    {
        // A null parameter polls as 0, so it never reports a change after the first poll.
        const auto value = polled[i] != nullptr ? polled[i]->getValue() : 0.0f;
        if (std::abs (value - polledValues[i]) > changeThreshold)
        {
            polledValues[i] = value;
            changed = true;
        }
    }

    const auto on = isToneOn();
    if (! switchTweenStarted)
    {
        FrameClock::startTween (switchTween, on, true, *this); // the first poll shows the state as it is, without animating
        switchTweenStarted = true;
    }
    else if (switchTween.forward != on)
    {
        // The tween restarts only when its direction differs from the switch. Polling every frame
        // therefore does not restart a running animation.
        FrameClock::startTween (switchTween, on, false, *this);
    }

    // Repaints continue while either tween moves, because paint advances the tweens.
    if (changed || ! switchTween.isAtRest() || ! switchHoverTween.isAtRest())
        repaint();
}

//==============================================================================
void ErosionPad::mouseMove (const juce::MouseEvent& event)
{
    // The handle is hovered when the pointer is within handleReach pixels of its centre.
    const auto overHandle = distanceToHandle (event.position) < handleReach;
    const auto overSwitch = switchBounds.contains (event.position);

    // The tween starts and a repaint happens only on a change, so ordinary mouse moves cost
    // nothing.
    if (overHandle != handleHovered || overSwitch != switchHovered)
    {
        handleHovered = overHandle;
        switchHovered = overSwitch;
        FrameClock::startTween (switchHoverTween, overSwitch, false, *this);
        repaint();
    }
}

void ErosionPad::mouseExit (const juce::MouseEvent&)
{
    // The hover state is cleared only when something was hovered, avoiding a repaint on every
    // exit.
    if (handleHovered || switchHovered)
    {
        handleHovered = false;
        switchHovered = false;
        FrameClock::startTween (switchHoverTween, false, false, *this);
        repaint();
    }
}

// Drags are relative to this anchor, so the handle moves from where it was grabbed instead of
// jumping to the pointer. The ctrl key at the anchor selects width mode.
void ErosionPad::takeDragAnchor (const juce::MouseEvent& event)
{
    dragStart = event.position;
    dragStartBuzz = getBuzzNormalised();
    dragStartFrequency = getFrequency();
    dragStartWidth = getToneWidth();
    widthMode = event.mods.isCtrlDown();
}

void ErosionPad::mouseDown (const juce::MouseEvent& event)
{
    // A click on the switch toggles it as a single gesture and never starts a drag, so no gesture
    // is left open.
    if (switchBounds.contains (event.position))
    {
        if (toneOnParameter != nullptr)
            setAsGesture (*toneOnParameter, isToneOn() ? 0.0f : 1.0f);
        repaint();
        return;
    }

    // A right-click opens the typed entry only near the handle; elsewhere it does nothing and
    // starts no drag.
    if (event.mods.isRightButtonDown())
    {
        const auto handle = getHandlePosition (getPadArea());
        if (toneFrequencyParameter != nullptr && event.position.getDistanceFrom (handle) <= handleReach)
            openFrequencyEntry (handle);
        return;
    }

    dragging = true;
    takeDragAnchor (event);

    // One gesture is opened per present parameter on press, and endDrag closes the same set. Null
    // parameters are skipped in both places, so each begin is paired with an end.
    for (auto* parameter : { buzzParameter, toneFrequencyParameter, toneWidthParameter })
        if (parameter != nullptr)
            parameter->beginChangeGesture();

    repaint();
}

void ErosionPad::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;

    // When ctrl is pressed or released mid-drag, re-anchoring takes the current values, so the
    // parameters continue from where they are instead of jumping.
    if (event.mods.isCtrlDown() != widthMode)
        takeDragAnchor (event); // switching modes continues from the current values

    const auto area = getPadArea();

    if (! widthMode)
    {
        if (toneFrequencyParameter != nullptr)
        {
            // The handle follows the mouse in log-frequency from wherever it was grabbed.
            const auto ratio = frequencyAtX (event.position.x, area) / std::max (frequencyAtX (dragStart.x, area), 1.0f);
            // For example, grabbing at the x of 1 kHz and moving to the x of 2 kHz gives a ratio
            // of 2, so a tone at 3 kHz becomes 6 kHz. The max guards the division.
            toneFrequencyParameter->setValueNotifyingHost (normalisedOf (*toneFrequencyParameter, dragStartFrequency * ratio));
        }

        if (buzzParameter != nullptr)
        {
            // Moving up by the whole usable height (the height minus handleTopGap) adds 1.0 to the
            // normalised buzz.
            const auto up = dragStart.y - event.position.y;
            buzzParameter->setValueNotifyingHost (
                juce::jlimit (0.0f, 1.0f, dragStartBuzz + up / std::max (area.getHeight() - handleTopGap, 1.0f)));
        }
    }
    else if (toneWidthParameter != nullptr)
    {
        // Downwards widens: widthDragPixels cover the whole range.
        const auto& range = toneWidthParameter->getNormalisableRange();
        // For example, dragging down by half of widthDragPixels adds half of the range's span to
        // the width at the anchor.
        const auto width = dragStartWidth + (event.position.y - dragStart.y) / widthDragPixels * (range.end - range.start);
        toneWidthParameter->setValueNotifyingHost (normalisedOf (*toneWidthParameter, width));
    }

    repaint();
}

void ErosionPad::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    // endDrag closes the gestures, and the repaint drops the drag styling of the handle.
    endDrag();
    repaint();
}

void ErosionPad::endDrag()
{
    // This guard means a destructor running after mouseUp ends no gesture a second time.
    if (! dragging)
        return;

    for (auto* parameter : { buzzParameter, toneFrequencyParameter, toneWidthParameter })
        if (parameter != nullptr)
            parameter->endChangeGesture();

    dragging = false;
    widthMode = false;
}

void ErosionPad::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (distanceToHandle (event.position) > handleReach)
        return;

    // A double-click near the handle resets the frequency and width to their defaults, each as its
    // own gesture. The buzz is left unchanged.
    for (auto* parameter : { toneFrequencyParameter, toneWidthParameter })
        if (parameter != nullptr)
            setAsGesture (*parameter, parameter->getDefaultValue());

    repaint();
}

void ErosionPad::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A drag holds the width's gesture open already (and ctrl-drags edit the width themselves): a
    // wheel turn in the middle of it would open a second gesture inside the first.
    if (toneWidthParameter == nullptr || dragging)
        return;

    // The sign follows the device's reversed flag, and deltaY is scaled by wheelWidthPerUnit into
    // normalised width units.
    const auto delta = (wheel.isReversed ? -1.0f : 1.0f) * wheel.deltaY * wheelWidthPerUnit;
    // A negligible delta, such as a purely horizontal scroll with deltaY 0, sends no gesture.
    if (std::abs (delta) < 1.0e-6f)
        return;

    // Wheel up narrows.
    setAsGesture (*toneWidthParameter, juce::jlimit (0.0f, 1.0f, toneWidthParameter->getValue() - delta));
    repaint();
}

//==============================================================================
void ErosionPad::openFrequencyEntry (juce::Point<float> handle)
{
    // A 62 by 16 entry box centred on the handle, shifted to fit inside the component.
    const auto hx = juce::roundToInt (handle.x);
    const auto hy = juce::roundToInt (handle.y);
    const auto* colours = &KnubLnF::schemeFor (*this);

    const auto bounds = qfn::TypedValueEntry::fittedInside ({ hx - 31, hy - 8, 62, 16 }, getLocalBounds());
    frequencyEditor.open (*this, bounds, formatFrequency (getFrequency()),
                          qfn::TypedValueEntry::frequencyBox (*colours, bounds.getHeight()),
                          [safeThis = juce::Component::SafePointer<ErosionPad> (this)] (const juce::String& text) {
                              if (safeThis != nullptr)
                                  safeThis->commitFrequencyText (text);
                          });
}

void ErosionPad::commitFrequencyText (const juce::String& text)
{
    if (toneFrequencyParameter == nullptr)
        return;

    const auto& range = toneFrequencyParameter->getNormalisableRange();
    // The parsed value is clamped into the parameter's own range before it is normalised.
    const auto hz = juce::jlimit (range.start, range.end, parseFrequency (text, getFrequency()));
    setAsGesture (*toneFrequencyParameter, normalisedOf (*toneFrequencyParameter, hz));
    repaint();
}

//==============================================================================
std::vector<juce::Point<float>> ErosionPad::makeCurvePoints (juce::Rectangle<float> padArea, float frequencyHz,
                                                             float toneWidth, bool toneOn, float handleY)
{
    // Two samples per pixel, clamped to 56..400 steps. For example, a 150-pixel pad gives 300
    // steps and 301 points.
    const auto steps = juce::jlimit (56, 400, (int) (2.0f * padArea.getWidth()));
    const auto bottom = padArea.getBottom();
    // The height of the peak above the bottom edge, so the curve's peak passes through the handle.
    const auto depth = bottom - handleY;
    const auto sharpness = qfn::dsp::erosionGainCompensation (toneWidth);
    const auto blend = qfn::dsp::erosionFade (toneWidth);
    const auto centreHz = std::max (frequencyHz, 1.0f);

    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) steps + 1);

    for (int i = 0; i <= steps; ++i)
    {
        const auto x = padArea.getX() + padArea.getWidth() * (float) i / (float) steps;
        auto y = handleY;

        // With the tone off, every point stays at the handle's height, giving a flat line.
        if (toneOn)
        {
            // A resonance on the log axis: 1 / (q^2 + 1) with q = k (r - 1/r), r = f / F, so the peak
            // (height `depth`) sits at the tone frequency and a larger k makes it narrower; the fade
            // blends it with a flat line at the handle's height.
            const auto fraction = (x - padArea.getX() - axisInset) / std::max (padArea.getWidth() - 2.0f * axisInset, 1.0f);
            const auto hz = std::pow (10.0f, logMinimum + padLogSpan * fraction);
            const auto r = hz / centreHz;
            // At r = 1, q is 0 and y equals handleY, the peak. At r = 2 with k = 1, q is 1.5, so
            // with a full fade the curve drops to about 31% of the depth.
            const auto q = sharpness * (r - 1.0f / std::max (r, 1.0e-6f));
            // A blend of 0 gives y = handleY everywhere, the same flat line as with the tone off.
            y = bottom - (blend / (q * q + 1.0f) + (1.0f - blend)) * depth;
        }

        points.push_back ({ x, y });
    }

    return points;
}

void ErosionPad::paint (juce::Graphics& g)
{
    const auto* scheme = KnubLnF::findScheme (*this); // null outside the editor's look-and-feel: nothing drawn
    if (scheme == nullptr)
        return;

    const auto& colours = *scheme;
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto area = getPadArea();
    const auto on = isToneOn();
    const auto onAmount = FrameClock::advanceTween (switchTween, *this);
    // onAmount runs 0..1 with the switch tween, so the pad fades between 0.35 and full brightness
    // instead of switching abruptly.
    const auto brightness = 0.35f + 0.65f * onAmount; // the whole pad dims to 0.35 with the tone off
    const auto outline = makeCutCornerPath ({ 0.0f, 0.0f, width, height }, 3.0f, 3.0f, 3.0f, 3.0f);

    g.setColour (colours.bg);
    g.fillPath (outline);

    {
        // The grid, curve and handle are clipped to the cut-corner outline. The saved state
        // restores the clip for the outline and switch drawn after this block.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (outline);

        // Grid: 1, 2, 5 and 10 kHz (the decades heavier), and the quarters of the height.
        g.setColour (withAlpha (colours.dim, 0.28f * brightness));
        // Only these four frequencies are gridded; the 1 and 10 kHz lines are thicker.
        for (const auto hz : { 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        {
            const auto x = area.getX() + axisInset + (area.getWidth() - 2.0f * axisInset) * axisFraction (hz);
            const auto decade = hz == 1000.0f || hz == 10000.0f;
            g.drawLine (x, area.getY(), x, area.getBottom(), decade ? 0.7f : 0.4f);
        }
        for (int i = 1; i <= 3; ++i)
        {
            const auto y = area.getY() + (float) i * area.getHeight() / 4.0f;
            g.drawLine (area.getX(), y, area.getRight(), y, 0.4f);
        }

        // Tone curve.
        const auto handle = getHandlePosition (area);
        const auto points = makeCurvePoints (area, getFrequency(), getToneWidth(), on, handle.y);
        juce::Path line, fill;
        // The fill runs from the bottom-left corner, along the curve and back along the bottom
        // edge, closing the area under the curve.
        fill.startNewSubPath (area.getX(), area.getBottom());
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (i == 0)
                line.startNewSubPath (points[i]);
            else
                line.lineTo (points[i]);
            fill.lineTo (points[i]);
        }
        fill.lineTo (area.getRight(), area.getBottom());
        fill.closeSubPath();

        // Only an active tone gets the translucent fill; the line is still drawn, dimmed by
        // brightness.
        if (on)
        {
            g.setColour (colours.primary.withAlpha ((juce::uint8) 41));
            g.fillPath (fill);
        }
        g.setColour (withAlpha (colours.primary, brightness));
        g.strokePath (line, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

        // Handle.
        const auto size = dragging ? 8.4f : (handleHovered ? 7.4f : 6.2f);
        if (dragging || handleHovered)
        {
            const auto glow = dragging ? 0.3f : 0.2f;
            g.setColour (withAlpha (colours.primary, glow * brightness));
            // The glow disc is 3.8 times the handle size across and appears only while hovering or
            // dragging.
            g.fillEllipse (juce::Rectangle<float> (3.8f * size, 3.8f * size).withCentre (handle));
        }
        const auto strength = dragging ? 1.0f : (handleHovered ? 0.9f : 0.75f);
        g.setColour (withAlpha (colours.primary, strength * brightness));
        g.fillEllipse (juce::Rectangle<float> (2.0f * size, 2.0f * size).withCentre (handle));
        g.setColour (colours.bg);
        // The inner disc in the background colour turns the handle into a ring.
        g.fillEllipse (juce::Rectangle<float> (0.8f * size, 0.8f * size).withCentre (handle));
    }

    const juce::Rectangle<float> whole { 0.0f, 0.0f, width, height };
    // The outline is stroked twice: first with this brighter gradient, then with the plain accent
    // gradient at the end of paint on top of it.
    g.setGradientFill (makeVerticalGradient (whole, colours.panelAccent.brighter (0.34f), 0.42f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    // The switch tile is drawn after the clipped block, over the outline, with its on and hover
    // amounts taken from the two tweens.
    drawPowerSwitchTile (g, switchBounds, colours, onAmount, FrameClock::advanceTween (switchHoverTween, *this), juce::Colours::transparentBlack);

    // The readout appears only while the tone is on and the handle is hovered or dragged. It
    // starts at x 25, to the right of the switch tile.
    if (on && (dragging || handleHovered))
    {
        g.setFont (getUiFont (10.0f, true));
        g.setColour (withAlpha (colours.text, 0.9f * brightness));
        g.drawText (getReadoutText(), juce::Rectangle<float> (25.0f, 4.0f, std::max (width - 29.0f, 20.0f), 15.0f),
                    juce::Justification::centredLeft, false);
    }

    g.setGradientFill (makeVerticalGradient (whole, colours.panelAccent, 1.0f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}
} // namespace qfn
