// The editor's rotary knob: drawing, dragging, typed entry and the glide to the default.

#include "ui/controls/KnubKnob.h"
#include "ui/controls/KnubLnF.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/FrequencyText.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Angles are in radians clockwise from 12 o'clock, as addCentredArc measures them, so -0.75 pi to
// 0.75 pi sweeps 270 degrees and leaves the quarter at the bottom open.
constexpr float arcStart = -0.75f * pi; // 7:30, clockwise from 12 o'clock
constexpr float arcEnd = 0.75f * pi;    // 4:30
constexpr float textShearDegrees = 15.0f;

/** x rounded to the nearest integer, halves away from zero. */
double nearest (double x) noexcept
{
    // Halves go away from zero: nearest (2.5) is 3 and nearest (-2.5) is -3.
    return std::round (x);
}

juce::Path circle (float cx, float cy, float radius)
{
    juce::Path path;
    path.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    return path;
}

juce::Path arc (float cx, float cy, float radius, float fromRadians, float toRadians)
{
    juce::Path path;
    // The final true starts a new sub-path, so each arc is stroked as its own open curve with butt
    // ends.
    path.addCentredArc (cx, cy, radius, radius, 0.0f, fromRadians, toRadians, true);
    return path;
}

/** A point `distance` from the centre in the direction `angle` (radians clockwise from 12 o'clock). */
juce::Point<float> polar (float cx, float cy, float distance, float angle)
{
    // Screen y grows downward, hence the minus: angle 0 gives (cx, cy - distance), straight up,
    // and pi / 2 gives a point to the right.
    return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
}
} // namespace

KnubKnob::KnubKnob (const juce::String& labelText, const juce::String& unitText, const juce::String& descriptionText)
    : label (labelText), unit (unitText), description (descriptionText)
{
    hoverTween.durationMs = 90;
    hoverTween.easeForward = TweenEasing::cubicOut;
    hoverTween.easeBackward = TweenEasing::sineIn;
    // The press tween copies the hover tween's easings and only shortens the duration.
    pressTween = hoverTween;
    pressTween.durationMs = 60;

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider is never shown and never gets clicks; it holds the value and the parameter
    // binding, while this component does its own drawing and mouse handling.
    addChildComponent (slider);
    slider.setInterceptsMouseClicks (false, false);
    // Every value change runs here, whether it comes from a drag, the parameter attachment, a
    // typed entry or the glide: the tooltip is refreshed, the owner's callback is forwarded and
    // the knob is repainted.
    slider.onValueChange = [this] {
        updateTooltip();
        if (onValueChange)
            onValueChange();
        repaint();
    };

    setName (label);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    updateTooltip();
}

KnubKnob::~KnubKnob() = default;

void KnubKnob::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    // The old binding is dropped before the lookup. With an unknown ID, `parameter` stays null and
    // the knob stays unbound, so mouseDrag and the double-click reset do nothing.
    attachment.reset();
    parameter = state.getParameter (parameterID);

    // The framework attachment asserts on an unknown ID; an unbound knob simply keeps its slider.
    if (parameter != nullptr)
        attachment = std::make_unique<qfn::GestureSliderAttachment> (*parameter, slider);
}

const ColourScheme& KnubKnob::activeScheme() const
{
    return KnubLnF::schemeFor (*this);
}

//==============================================================================
void KnubKnob::setValue (double newValue, juce::NotificationType notification)
{
    slider.setValue (newValue, notification);
}

void KnubKnob::setRange (double minimum, double maximum, double interval)
{
    slider.setRange (minimum, maximum, interval);
}

void KnubKnob::setDescription (const juce::String& newDescription)
{
    description = newDescription;
    updateTooltip();
}

void KnubKnob::setGeometry (const Geometry& newGeometry)
{
    geometry = newGeometry;
    repaint();
}

void KnubKnob::setBehaviour (const Behaviour& newBehaviour)
{
    behaviour = newBehaviour;
    repaint();
}

double KnubKnob::getNormalisedValue() const
{
    const auto value = slider.getValue();

    // With useParameterRange, the parameter's own range decides the position, and that range may
    // be skewed. Otherwise the mapping is linear over the slider range: for 0..200, a value of 50
    // gives 0.25.
    if (behaviour.useParameterRange && parameter != nullptr)
        return juce::jlimit (0.0, 1.0, (double) parameter->getNormalisableRange().convertTo0to1 ((float) value));

    const auto minimum = slider.getMinimum();
    const auto maximum = slider.getMaximum();
    // An empty or inverted range would divide by zero, so the pointer sits at the centre instead.
    if (minimum >= maximum)
        return 0.5;

    return juce::jlimit (0.0, 1.0, (value - minimum) / (maximum - minimum));
}

juce::String KnubKnob::getValueText() const
{
    const auto value = slider.getValue();

    // The custom text wins over every built-in unit format.
    if (textFromValue)
        return textFromValue (value);

    if (unit == "Hz")
        return formatFrequency (value);

    // A percent is the value's share of the slider maximum: with a maximum of 2, a value of 1
    // shows "50%".
    if (unit == "%" && slider.getMaximum() > 0.0)
        return juce::String ((long long) nearest (value * 100.0 / slider.getMaximum())) + "%";

    const auto whole = nearest (value);
    // Values within 0.05 of a whole number show as integers, so 2.96 shows "3", while 2.9 shows
    // "2.90".
    auto text = std::abs (value - whole) < 0.05 ? juce::String ((long long) whole) : juce::String (value, 2);

    if (unit.isNotEmpty())
        text << " " << unit;

    return text;
}

void KnubKnob::updateTooltip()
{
    setTooltip (description.isNotEmpty() ? label + " - " + description : label);
}

//==============================================================================
double KnubKnob::applyDragCurve (double w, double pivot, double exponent) noexcept
{
    // Each side of the pivot is scaled by its own span, so 0, the pivot and 1 stay fixed. With
    // pivot 0.5 and exponent 2, w = 0.75 gives t = 0.5 and a result of 0.625. Calling it again
    // with exponent 0.5 maps 0.625 back to 0.75.
    const auto span = w >= pivot ? 1.0 - pivot : pivot;
    // The span is zero when the pivot sits at an end and w lies on that end's side; w is returned
    // unchanged there.
    if (span <= 0.0)
        return w;

    const auto t = (w - pivot) / span;
    const auto sign = t < 0.0 ? -1.0 : 1.0;
    return pivot + sign * std::pow (std::abs (t), exponent) * span;
}

double KnubKnob::getPivot() const
{
    // The curve centres on the detent's normalised position only when a detent is set; otherwise
    // it centres on the middle of the range.
    if (parameter != nullptr && behaviour.detentRadius > 0.0)
        return (double) parameter->getNormalisableRange().convertTo0to1 ((float) behaviour.detentValue);

    return 0.5;
}

void KnubKnob::beginDrag (const juce::MouseEvent& event)
{
    dragStartY = event.position.y;
    dragStartValue = slider.getValue();

    // A bound knob measures its start in the parameter's range, because mouseDrag converts back
    // through that same range.
    const auto start = parameter != nullptr ? (double) parameter->getNormalisableRange().convertTo0to1 ((float) dragStartValue)
                                            : getNormalisedValue();

    // The start goes through the inverse curve (1 / dragCurve), so mouseDrag's forward curve
    // returns exactly the starting value at zero movement and the pointer does not jump.
    dragStartPosition = behaviour.dragCurve > 1.0 ? applyDragCurve (start, getPivot(), 1.0 / behaviour.dragCurve) : start;
}

double KnubKnob::fineStepFor (double start) const
{
    // The step is never finer than the slider's interval.
    const auto interval = slider.getInterval();

    if (textFromValue)
    {
        // The smallest ladder step that shows in the text twice in a row, so every 8 px of drag
        // visibly changes the value.
        auto step = 10.0;
        const auto here = textFromValue (start);
        // If no ladder entry changes the text twice in a row, the step falls back to 10.
        for (const auto candidate : fineStepLadder)
        {
            const auto once = textFromValue (start + candidate);
            if (here != once && once != textFromValue (start + 2.0 * candidate))
            {
                step = candidate;
                break;
            }
        }
        return std::max (step, interval);
    }

    if (unit == "Hz")
        return std::abs (start) >= 1000.0 ? 10.0 : 1.0;

    if (unit == "%")
        return slider.getMaximum() > 0.0 ? std::max (slider.getMaximum() / 100.0, interval) : std::max (1.0, interval);

    if (unit == "dB")
        return std::max (0.1, interval);

    // With no interval, the step is a 127th of the range.
    return interval > 0.0 ? interval : (slider.getMaximum() - slider.getMinimum()) / 127.0;
}

void KnubKnob::setSliderValue (double value)
{
    // Listeners are notified asynchronously, so onValueChange runs after this call returns.
    slider.setValue (value, juce::sendNotificationAsync);
}

void KnubKnob::startAnimation()
{
    FrameClock::startAnimatingOn (*this, *this);
}

//==============================================================================
void KnubKnob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // The hover tween runs toward its end on enter and back on exit. The frame clock is started so
    // the tween actually advances.
    FrameClock::startTween (hoverTween, true, false, *this);
    startAnimation();
    repaint();
}

void KnubKnob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    FrameClock::startTween (hoverTween, false, false, *this);
    startAnimation();
    repaint();
}

void KnubKnob::mouseDown (const juce::MouseEvent& event)
{
    // While the typed entry is open, presses are ignored. `dragging` stays false, so the drag and
    // release that follow do nothing either.
    if (textEntry.isOpen())
        return;

    if (event.mods.isRightButtonDown())
    {
        showTextEntry();
        return;
    }

    // Only the left or other non-right buttons start a drag. Shift at press time chooses fine
    // mode.
    dragging = true;
    FrameClock::startTween (pressTween, true, false, *this);
    startAnimation();
    repaint();
    fineMode = event.mods.isShiftDown();
    beginDrag (event);
}

void KnubKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || parameter == nullptr)
        return;

    // Pressing or releasing shift during a drag re-anchors at the current mouse position and
    // value, so switching modes continues from where the knob is rather than jumping.
    if (event.mods.isShiftDown() != fineMode)
    {
        fineMode = event.mods.isShiftDown();
        beginDrag (event);
    }

    const auto& range = parameter->getNormalisableRange();
    // Positive when the mouse has moved up from where the drag was anchored.
    const auto up = (double) (dragStartY - event.position.y);
    double value;

    if (! fineMode)
    {
        // In coarse mode, coarseDragPixels of movement covers the whole normalised range, clamped
        // to 0..1 before the curve is applied.
        const auto w = juce::jlimit (0.0, 1.0, dragStartPosition + up / coarseDragPixels);
        const auto position = behaviour.dragCurve > 1.0 ? applyDragCurve (w, getPivot(), behaviour.dragCurve) : w;
        value = (double) range.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, position));

        // The detent is in parameter units: with a detent at 0 and a radius of 0.5, a value of 0.3
        // snaps to exactly 0.
        if (behaviour.detentRadius > 0.0 && std::abs (value - behaviour.detentValue) <= behaviour.detentRadius)
            value = behaviour.detentValue;
    }
    else
    {
        auto start = dragStartValue;
        const auto step = fineStepFor (start);

        // With the knob's own text, the start snaps to the step grid: 1234 Hz with a step of 10
        // becomes 1230, so each step lands on round values.
        if (! textFromValue)
            start = nearest (start / step) * step; // fine steps sit on the step grid

        // Whole steps only, counted from the anchor and clamped to the parameter's range.
        value = juce::jlimit ((double) range.start, (double) range.end, start + nearest (up * fineStepsPerPixel) * step);
    }

    setSliderValue (value);
}

void KnubKnob::mouseUp (const juce::MouseEvent&)
{
    // A release with no drag in progress (after a right click, or a press while the entry was
    // open) leaves the tweens alone.
    if (! dragging)
        return;

    dragging = false;
    FrameClock::startTween (pressTween, false, false, *this);
    startAnimation();
    repaint();
}

void KnubKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // A double click in the label band opens the typed entry; anywhere else it resets the value.
    const auto inLabelBand = event.position.x >= 0.0f && event.position.x < (float) getWidth()
                             && event.position.y >= geometry.labelY
                             && event.position.y < geometry.labelY + geometry.labelHeight;

    if (hasLabelBand() && inLabelBand)
    {
        showTextEntry();
        return;
    }

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // The parameter's default is stored normalised, so it is converted to real units. A provider
    // may override it, and its answer is clamped to the range.
    auto target = (double) range.convertFrom0to1 (parameter->getDefaultValue());

    if (defaultValueProvider)
        target = juce::jlimit ((double) range.start, (double) range.end, defaultValueProvider (parameter->getParameterID(), target));

    glideFrom = slider.getValue();
    glideTo = target;

    // With a frame clock, the value glides from its current position to the target. Without one,
    // it jumps straight there.
    if (const auto* clock = FrameClock::findFor (*this))
    {
        glideStartMs = clock->nowMs();
        gliding = true;
        startAnimation();
    }
    else
    {
        setSliderValue (glideTo); // no frames to glide on: straight to the target
        repaint();
    }
}

// Returns whether more frames are needed. Only tweens still in motion are advanced and repainted.
bool KnubKnob::advanceAnimation (std::int64_t nowMs)
{
    const auto hoverMoving = ! hoverTween.isAtRest();
    const auto pressMoving = ! pressTween.isAtRest();

    if (hoverMoving)
        hoverTween.advance (nowMs);
    if (pressMoving)
        pressTween.advance (nowMs);
    if (hoverMoving || pressMoving)
        repaint();

    const auto tweensAtRest = hoverTween.isAtRest() && pressTween.isAtRest();

    if (gliding)
    {
        const auto elapsedMs = (double) (nowMs - glideStartMs);
        // Over glideDurationMs, the cubic ease-out covers most of the distance early: at t = 0.5
        // the value has moved 0.875 of the way.
        const auto t = juce::jlimit (0.0, 1.0, elapsedMs / (double) glideDurationMs);
        const auto eased = 1.0 - std::pow (1.0 - t, 3.0); // cubic ease-out

        // The last frame writes the exact target, so no rounding residue from the easing remains.
        setSliderValue (t >= 1.0 ? glideTo : glideFrom + (glideTo - glideFrom) * eased);

        if (t >= 1.0)
            gliding = false;

        repaint();
        // Frames continue while the glide or either tween still moves.
        return gliding || ! tweensAtRest;
    }

    return ! tweensAtRest;
}

//==============================================================================
float KnubKnob::knobCentreY() const noexcept
{
    // The track's outer edge (R plus half its 0.069 R stroke) plus a 1.5 px margin from the top.
    return 1.0345f * geometry.radius + 1.5f;
}

void KnubKnob::showTextEntry()
{
    // A second request while a field is open does nothing.
    if (textEntry.isOpen())
        return;

    const auto radius = geometry.radius;
    juce::Rectangle<float> bounds;
    juce::Font font;

    if (hasLabelBand())
    {
        // The field covers the label band, extended upward by 35% of its height, in a font 1.2
        // times the band's height.
        const auto y = geometry.labelY - 0.35f * geometry.labelHeight;
        bounds = { 0.0f, y, (float) getWidth(), std::max (geometry.labelY + geometry.labelHeight - y, 0.0f) };
        font = getTitleFont (1.2f * geometry.labelHeight);
    }
    else
    {
        // Without a label band, a field 1.6 R wide is centred on the knob's centre. At R = 20 it
        // is 32 wide and 12 high, because 0.5 R = 10 falls under the 12 minimum.
        const auto height = std::max (0.5f * radius, 12.0f);
        bounds = { ((float) getWidth() - 1.6f * radius) / 2.0f, knobCentreY() - height / 2.0f, 1.6f * radius, height };
        font = getUiFontBold (std::max (0.32f * radius, 8.0f));
    }

    // The field opens with the value text as currently shown. The commit parses it and clamps the
    // result to the slider range before setting it.
    textEntry.open (*this, bounds.toNearestInt(), getValueText(), textEntryOptions (font),
                    [this] (const juce::String& text) {
                        setSliderValue (juce::jlimit (slider.getMinimum(), slider.getMaximum(), valueFromTypedText (text)));
                    });
}

qfn::TypedValueEntry::Options KnubKnob::textEntryOptions (const juce::Font& font) const
{
    const auto& colours = activeScheme();
    qfn::TypedValueEntry::Options options;
    options.font = font;
    options.leftIndent = 2;
    options.topIndent = 1;
    options.allowedCharacters = entryCharacters;
    // Over the label band, the field is transparent so the knob's drawing shows through. Over the
    // face, it takes the scheme's background.
    options.background = hasLabelBand() ? juce::Colours::transparentBlack : colours.bg;
    options.text = colours.primary;
    options.highlight = colours.primary.withAlpha ((juce::uint8) 0x4C);
    options.highlightedText = colours.text;
    options.outline = juce::Colours::transparentBlack;
    options.focusedOutline = juce::Colours::transparentBlack;
    options.caret = colours.primary;
    return options;
}

void KnubKnob::lookAndFeelChanged()
{
    // An open field takes the new scheme's colours but keeps its font.
    if (auto* field = textEntry.getField())
        textEntry.recolour (textEntryOptions (field->getFont()));
    repaint();
}

void KnubKnob::parseTypedValue()
{
    textEntry.commit();
}

double KnubKnob::valueFromTypedText (const juce::String& text) const
{
    double value;

    // A custom parser replaces the built-in reading entirely.
    if (valueFromText)
    {
        value = valueFromText (text);
    }
    else
    {
        // Every unit reads its number as a frequency is read: "k" or "kHz" multiplies by 1000.
        value = parseSignedFrequency (text.toLowerCase().replace ("db", "").replace ("%", "")).value_or (0.0);

        // A typed number is a percent of the maximum: "50" with a maximum of 2 sets 1.
        if (! textFromValue && unit == "%" && slider.getMaximum() > 0.0)
            value = value * slider.getMaximum() / 100.0; // typed percent of the maximum
    }

    if (std::isnan (value))
        value = 0.0; // a custom parser may give NaN; its infinity is clamped below
    return value;
}

void KnubKnob::closeTextEntry()
{
    textEntry.cancel();
}

//==============================================================================
void KnubKnob::paint (juce::Graphics& g)
{
    // The order matters: marks and text are drawn over the knob.
    const auto& colours = activeScheme();
    paintKnob (g, colours);
    paintEndMarks (g, colours);
    paintText (g, colours);
}

void KnubKnob::paintKnob (juce::Graphics& g, const ColourScheme& colours)
{
    const auto R = geometry.radius;
    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = knobCentreY();
    // theta spans arcStart to arcEnd: v = 0 gives -0.75 pi, v = 0.5 gives 0 (12 o'clock), and v =
    // 1 gives 0.75 pi.
    const auto v = (float) juce::jlimit (0.0, 1.0, getNormalisedValue());
    const auto light = isLightScheme (colours);
    const auto mix = [&colours] (juce::Colour c, float t) { return c.interpolatedWith (colours.text, t); };
    const auto curvedButt = [] (float width) {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    };

    // Track.
    g.setColour (mix (colours.panel, light ? 0.042f : 0.14f));
    g.strokePath (arc (cx, cy, R, arcStart, arcEnd), curvedButt (0.069f * R));

    // Value arc, from 7:30 (or 12 o'clock when bipolar) to the value's angle.
    const auto theta = 1.5f * pi * v - 0.75f * pi;
    const auto theta0 = behaviour.bipolar ? 0.0f : arcStart;
    // A zero-length arc, at the start or at the centre for bipolar knobs, is not drawn.
    if (std::abs (theta - theta0) > 0.001f)
    {
        g.setGradientFill (juce::ColourGradient (colours.primary, cx - R, cy, colours.secondary, cx + R, cy, false));
        // Ordering the two angles keeps the arc running clockwise whether the value lies left or
        // right of its start.
        g.strokePath (arc (cx, cy, R, std::min (theta, theta0), std::max (theta, theta0)), curvedButt (0.049f * R));
    }

    // Body with its drop shadow.
    const auto B = 0.855f * R;
    const auto body = circle (cx, cy, B);
    // The shadow's blur and drop scale with the body: B = 40 gives a radius of 7 and an offset of
    // 5.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 168), (int) nearest (0.18 * B),
                      { 0, (int) nearest (0.12 * B) })
        .drawForPath (g, body);
    g.setColour (mix (colours.bg, light ? 0.015f : 0.05f));
    g.fillPath (body);

    // Face: a vertical gradient, lit from above.
    const auto F = 0.9f * B;
    const auto face = circle (cx, cy, F);
    {
        juce::ColourGradient gradient (mix (colours.bg, light ? 0.198f : 0.66f), cx, cy - 0.72f * F,
                                       colours.bg.darker (0.55f), cx, cy + 0.72f * F, false);
        gradient.addColour (0.5, mix (colours.bg, light ? 0.093f : 0.31f));
        g.setGradientFill (gradient);
        g.fillPath (face);
    }

    const auto C = 0.712f * R;
    const auto cap = circle (cx, cy, C);

    // Light schemes: the cap casts a shadow onto the face.
    if (light)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The clip keeps the cap's shadow on the face, off the body ring. The saved state restores
        // the clip afterwards.
        g.reduceClipRegion (face);
        // The 1-pixel minimums keep the shadow visible on small knobs.
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 107), std::max (1, (int) nearest (0.14 * C)),
                          { 0, std::max (1, (int) nearest (0.09 * C)) })
            .drawForPath (g, cap);
    }

    g.setColour (mix (colours.bg, light ? 0.093f : 0.31f));
    g.fillPath (cap);

    // Cap rim: a thin ring just inside the cap's edge, bright at the top.
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (circle (cx, cy, C + 0.5f));
        const auto w = std::max (1.0f, 0.032f * C);
        juce::ColourGradient gradient (mix (colours.bg, light ? 0.285f : 0.95f), cx, cy - 0.72f * C,
                                       colours.bg.darker (0.6f), cx, cy + 0.72f * C, false);
        gradient.addColour (0.5, mix (colours.bg, light ? 0.093f : 0.31f));
        g.setGradientFill (gradient);
        // The stroke is centred at C - w / 2, so the ring's outer edge lies on the cap's edge. The
        // clip at C + 0.5 trims antialiasing beyond it.
        g.strokePath (circle (cx, cy, C - w / 2.0f),
                      juce::PathStrokeType (w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Pointer: a rounded bar from the centre outwards, widened by hover, glowing on hover and press.
    const auto s = C / 60.0f;
    const auto h = hoverTween.getValue();
    const auto p = pressTween.getValue();
    const auto barWidth = 6.0f * s * (1.0f + 0.14f * h);
    juce::Path pointer;
    pointer.addRoundedRectangle (-barWidth / 2.0f, -66.0f * s, barWidth, 65.0f * s, barWidth / 2.0f);
    // The bar is drawn pointing up, then rotated by theta and moved to the knob's centre.
    pointer.applyTransform (juce::AffineTransform::rotation (theta).translated (cx, cy));

    // Glow strength: full hover alone gives 0.55, and a full press gives 1.0.
    drawGlowStroke (g, pointer, colours.primary, R, std::max (p, h) * 0.55f + 0.45f * p);

    const auto tip = polar (cx, cy, 66.0f * s, theta);
    const auto base = polar (cx, cy, s, theta);
    g.setGradientFill (juce::ColourGradient (colours.primary.brighter (0.05f), tip, colours.primary.darker (0.2f), base, false));
    g.fillPath (pointer);
}

void KnubKnob::paintEndMarks (juce::Graphics& g, const ColourScheme& colours)
{
    // Only modes 1 and 2 draw marks.
    if (behaviour.endMarks != 1 && behaviour.endMarks != 2)
        return;

    const auto R = geometry.radius;
    const auto cx = (float) getWidth() / 2.0f;
    const auto thickness = std::max (0.058f * R, 1.1f);
    const auto half = 0.14f * R;

    g.setColour (colours.text.withAlpha ((juce::uint8) 0xE0));

    // Mode 1 draws a minus sign 0.98 R left of the centre and a plus sign 0.98 R right of it, both
    // 0.86 R below the centre.
    if (behaviour.endMarks == 1)
    {
        const auto y = knobCentreY() + 0.86f * R;
        const auto minusX = cx - 0.98f * R;
        const auto plusX = cx + 0.98f * R;
        g.drawLine (minusX - half, y, minusX + half, y, thickness);
        g.drawLine (plusX - half, y, plusX + half, y, thickness);
        g.drawLine (plusX, y - half, plusX, y + half, thickness);
        return;
    }

    // Mode 2 arrows appear exactly when paintText shows the label rather than the value.
    if ((hovered || dragging) && ! textEntry.isOpen())
        return;

    const auto y = geometry.labelY + 0.42f * geometry.labelHeight;
    const auto shaftHalf = 0.13f * R; // a shaft of 0.26 R
    const auto head = 0.12f * R;

    // Down arrow at the minimum end, up arrow at the maximum end.
    const auto arrow = [&] (float x, float direction) {
        // A direction of 1 puts the tip at the bottom (a down arrow). The two head strokes go back
        // up from the tip.
        const auto tipY = y + direction * shaftHalf;
        g.drawLine (x, y - shaftHalf, x, y + shaftHalf, thickness);
        g.drawLine (x, tipY, x - head, tipY - direction * head, thickness);
        g.drawLine (x, tipY, x + head, tipY - direction * head, thickness);
    };
    arrow (cx - R, 1.0f);
    arrow (cx + R, -1.0f);
}

void KnubKnob::paintText (juce::Graphics& g, const ColourScheme& colours)
{
    const auto entryOpen = textEntry.isOpen();
    // The open field covers the label band, so no text is drawn under it.
    if (entryOpen && hasLabelBand())
        return;

    // The label shows at rest or while the entry is open. The value shows while the knob is
    // hovered or dragged, at 0.9 of the label's size.
    const auto showLabel = (! hovered && ! dragging) || entryOpen;
    const auto text = showLabel ? label : getValueText();
    if (text.isEmpty())
        return;

    const auto font = getTitleFont (showLabel ? geometry.labelFontHeight : 0.9f * geometry.labelFontHeight);
    // The text is sheared by textShearDegrees, which is 15 degrees.
    drawShearedTextPath (g, text, { 0.0f, geometry.labelY, (float) getWidth(), geometry.labelHeight }, font, colours, colours.text,
                         textShearDegrees);
}
} // namespace qfn
