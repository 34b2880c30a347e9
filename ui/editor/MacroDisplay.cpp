// The macro display: its frame step, its mouse and typed input, and its painting.

#include "ui/editor/MacroDisplay.h"

#include "processor/MacroRange.h"
#include "processor/ParameterIds.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/KnubLnF.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/ThemedArtwork.h"
#include "ui/editor/EditorCommon.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
using namespace qfn::editor;

namespace
{
// Macro drag: 200 physical pixels cover the whole 0..127 range at any scale.
constexpr double macroDragPerPixel = 0.635;

// Hover and press animations of the knob's highlight, milliseconds.
constexpr int hoverTweenMs = 90;
constexpr int pressTweenMs = 60;

// Shake of the percentage (A) and the wordmark (B): from which heat, and how far (design units).
constexpr float valueShakeThreshold = 0.2f, valueShakeReach = 3.0f;
constexpr float wordmarkShakeThreshold = 0.3f, wordmarkShakeReach = 2.0f;

// The knob: its face radius, and the hit rectangle of the knob (the disc and the rim light) and of
// the hidden slider that carries the macro, in the display's coordinates.
constexpr float knobFaceRadius = 58.0f;
const juce::Rectangle<int> knobHitArea { 76, 101, 116, 116 };
const juce::Rectangle<int> sliderArea { 84, 101, 100, 116 };

// Sizes of the drawn figures, design units: the bands of the "KNUB" wordmark and of the percentage
// (centred on the knob's axis, readoutLeft + readoutHalfWidth), the gap between the number and its
// sign, the radial glow's radius about the knob's centre, the knob artwork (106 units in radius as
// drawn) scaled to the face radius, and the line inside the rim.
constexpr float wordmarkHeight = 50.0f;
constexpr float readoutHeight = 46.0f, readoutHalfWidth = 133.5f, readoutSignGap = 3.0f;
constexpr float glowRadius = 118.0f;
constexpr float knobArtworkScale = 58.0f / 106.0f;
constexpr float rimLineWidth = 1.54558f;

/* Where the drawn figures sit, in design units from the display's own top-left. Paint draws them
   where the parent put the display (each moved by `corner`, the display's top-left there), with
   the context moved back by as much, so
   that every coordinate is computed and rounded at the display's place in its parent, as the
   artwork was traced: a float sum does not move with its terms (an arc's point, centre + r sin a,
   rounds otherwise about another centre), and the same figures computed about (0, 0) would change
   a few pixels at every scale. The place is read from the display's bounds, so the parent's layout
   alone decides it. */
namespace own
{
// The wordmark's band across the whole display; the percentage's band below the knob.
constexpr float wordmarkTop = 19.5f;
constexpr float readoutTop = 236.0f, readoutLeft = 1.0f;

// The radial glow's disc, and the knob's disc (the shape of its shadows): radius 58, half a unit
// right of the hit rectangle.
const juce::Rectangle<float> glowDisc { 16.5f, 41.0f, 236.0f, 236.0f };
const juce::Rectangle<float> knobDisc { 76.5f, 101.0f, 116.0f, 116.0f };

// The knob artwork, once scaled, moved onto the knob.
constexpr juce::Point<float> knobArtworkOffset { 17.653534f, 42.154083f };

// The rim ring: the band between an outer and an inner circle, filled by a vertical gradient that
// runs across the ring's visible height.
const juce::Rectangle<float> rimOuter { 81.66522f, 106.16524f, 105.66953f, 105.66953f };
const juce::Rectangle<float> rimInner { 86.20059f, 110.70059f, 96.59883f, 96.59883f };
const juce::Rectangle<float> rimFill { 80.16522f, 104.66524f, 108.66953f, 108.66953f };
constexpr float rimGradientTop = 121.31897f, rimGradientBottom = 196.68103f;

// The line inside the rim, clipped to the inner circle, and its gradient.
const juce::Rectangle<float> rimLine { 86.97339f, 111.47337f, 95.05325f, 95.05325f };
constexpr float rimLineGradientTop = 124.22443f, rimLineGradientBottom = 193.77557f;
} // namespace own

Tween makeHighlightTween (int durationMs)
{
    return Tween::fromZeroToOne (durationMs, TweenEasing::cubicOut, TweenEasing::sineIn);
}

/** Each of the red, green and blue components multiplied by k and truncated; alpha kept. */
juce::Colour scaledColour (juce::Colour c, float k) noexcept
{
    return juce::Colour ((juce::uint8) ((float) c.getRed() * k), (juce::uint8) ((float) c.getGreen() * k),
                         (juce::uint8) ((float) c.getBlue() * k), c.getAlpha());
}

/** Each component moved toward white: 255 - (255 - c) k, truncated; alpha kept. */
juce::Colour towardWhite (juce::Colour c, float k) noexcept
{
    const auto lift = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}


/** The wordmark's and the percentage's glow: 0 up to half the macro, 1 at its maximum. */
float glowFor (double knub) noexcept
{
    return juce::jlimit (0.0f, 1.0f, ((float) (knub / editor::macroMaximum) - 0.5f) * 2.0f);
}

int percentFor (double knub) noexcept
{
    return nearestInt (knub * 100.0 / editor::macroMaximum);
}
} // namespace

MacroDisplay::MacroDisplay (juce::AudioProcessorValueTreeState& parameters, PresetValue presetValueToUse,
                            const BypassAnimation& bypassAnimation)
    : bypass (bypassAnimation), presetValue (std::move (presetValueToUse))
{
    hoverTween = makeHighlightTween (hoverTweenMs);
    pressTween = makeHighlightTween (pressTweenMs);

    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, editor::macroMaximum, 0.0);
    slider.setInterceptsMouseClicks (false, false);
    addChildComponent (slider);

    knubParameter = parameters.getParameter (ids::knub);
    if (knubParameter != nullptr)
        attachment = std::make_unique<GestureSliderAttachment> (*knubParameter, slider);

    particles.setCentre (knobCentre);
    addAndMakeVisible (particles);

    heat.showMacro ((float) (slider.getValue() / editor::macroMaximum));
}

MacroDisplay::~MacroDisplay() = default;

double MacroDisplay::getMacroValue() const noexcept
{
    return slider.getValue();
}

void MacroDisplay::setMacroValue (double knub, juce::NotificationType notification)
{
    slider.setValue (juce::jlimit (0.0, editor::macroMaximum, knub), notification);
}

void MacroDisplay::setParticlesOutward (bool outward)
{
    particles.setOutward (outward);
}

void MacroDisplay::clearParticles() noexcept
{
    particles.clear();
}

//==============================================================================
void MacroDisplay::advanceFrame (float dt, bool bypassed, bool effectsOn, float outputLevel)
{
    heat.advance (dt, (float) (slider.getValue() / editor::macroMaximum), bypassed, outputLevel);

    const auto effectAmount = effectsOn && ! bypassed ? heat.getHeat() : 0.0f;
    shakeOffset (shakeA.x, shakeA.y, effectAmount, valueShakeThreshold, valueShakeReach, random);
    shakeOffset (shakeB.x, shakeB.y, effectAmount, wordmarkShakeThreshold, wordmarkShakeReach, random);

    particles.step (dt, effectAmount);

    FrameClock::advanceTween (hoverTween, *this);
    FrameClock::advanceTween (pressTween, *this);
}

MacroDisplay::Shown MacroDisplay::currentlyShown() const noexcept
{
    Shown s;
    s.macro = heat.getShownMacro();
    s.rawHeat = heat.getRawHeat();
    s.wordmarkGlow = glowFor (slider.getValue());
    s.highlight = getHighlight();
    s.percent = percentFor (slider.getValue());
    s.entryOpen = entry.isOpen();
    s.shakeA = shakeA;
    s.shakeB = shakeB;
    s.streakCount = (std::int64_t) particles.getStreaks().size();
    s.boltCount = (std::int64_t) particles.getBolts().size();
    s.levelEnvelope = heat.getLevelEnvelope();
    return s;
}

MacroDisplay::Changes MacroDisplay::changesSinceShown() const noexcept
{
    const auto now = currentlyShown();
    Changes changes;
    changes.steady = now.macro != shown.macro || now.rawHeat != shown.rawHeat || now.wordmarkGlow != shown.wordmarkGlow
                     || now.highlight != shown.highlight || now.percent != shown.percent || now.entryOpen != shown.entryOpen;
    changes.moving = ! particles.getStreaks().empty() || ! particles.getBolts().empty() || now.shakeA != shown.shakeA
                     || now.shakeB != shown.shakeB || now.streakCount != shown.streakCount
                     || now.boltCount != shown.boltCount || now.levelEnvelope != shown.levelEnvelope;
    return changes;
}

void MacroDisplay::markShown() noexcept
{
    shown = currentlyShown();
}

void MacroDisplay::shakeOffset (float& x, float& y, float amount, float threshold, float magnitude, juce::Random& rng)
{
    if (amount < threshold)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }

    // The jitter grows from 0 at the threshold; at full amount it reaches (0.85 - t) / (1 - t) of
    // the magnitude either way.
    const auto s = ((amount - threshold) / (1.0f - threshold)) * ((0.85f - threshold) / (1.0f - threshold));
    const auto r1 = std::min (rng.nextFloat(), 0.9999999f);
    const auto r2 = std::min (rng.nextFloat(), 0.9999999f);
    x = (r1 - 0.5f) * s * magnitude * 2.0f;
    y = (r2 - 0.5f) * s * magnitude * 2.0f;
}

//==============================================================================
// Mouse and typed input. The hit rectangles are the ones the last paint stored.

juce::Rectangle<int> MacroDisplay::getKnobArea() const noexcept
{
    return knobArea;
}

juce::Rectangle<int> MacroDisplay::getValueTextArea() const noexcept
{
    return valueTextArea;
}

float MacroDisplay::getHighlight() const noexcept
{
    const auto press = pressTween.getValue();
    const auto hover = hoverTween.getValue();
    return 0.55f * std::max (press, hover) + 0.45f * press;
}

void MacroDisplay::startTweens()
{
    // Direction and clock only: each continues from where it stands on the next advance.
    FrameClock::startTween (hoverTween, hovered, false, *this);
    FrameClock::startTween (pressTween, dragging, false, *this);
}

bool MacroDisplay::isOverKnob (juce::Point<float> p) const noexcept
{
    return knobArea.contains ((int) p.x, (int) p.y);
}

bool MacroDisplay::isOverValueText (juce::Point<float> p) const noexcept
{
    return valueTextArea.contains ((int) p.x, (int) p.y);
}

void MacroDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto over = isOverKnob (e.position);
    if (over == hovered)
        return;

    hovered = over;
    setMouseCursor (over ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    startTweens();
}

void MacroDisplay::mouseExit (const juce::MouseEvent&)
{
    if (! hovered)
        return;

    hovered = false;
    setMouseCursor (juce::MouseCursor());
    startTweens();
}

void MacroDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (entry.isOpen())
        return;

    if (e.mods.isRightButtonDown())
    {
        if (isOverValueText (e.position) || isOverKnob (e.position))
            openValueEntry();
        return;
    }

    if (isOverKnob (e.position))
    {
        dragStartY = juce::roundToInt (localPointToGlobal (e.position).y);
        dragStartValue = slider.getValue();
        dragging = true;
        startTweens();
    }
}

void MacroDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Physical pixels, so the knob's travel feels the same at every scale; up raises the value.
    const auto travel = dragStartY - juce::roundToInt (localPointToGlobal (e.position).y);
    setMacroValue ((double) travel * macroDragPerPixel + dragStartValue, juce::sendNotificationAsync);
}

void MacroDisplay::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    startTweens();
}

void MacroDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (entry.isOpen())
        return;

    if (isOverValueText (e.position))
    {
        openValueEntry();
        return;
    }

    if (! isOverKnob (e.position) || knubParameter == nullptr)
        return;

    // Back to the value the loaded preset stores, else the parameter's default.
    const auto fallback = (double) knubParameter->convertFrom0to1 (knubParameter->getDefaultValue());
    setMacroValue (presetValue != nullptr ? presetValue (ids::knub, fallback) : fallback, juce::sendNotificationAsync);
}

juce::String MacroDisplay::getTooltip()
{
    return isOverKnob (getMouseXYRelative().toFloat()) ? "KNUB - Knubben your sound" : juce::String();
}

void MacroDisplay::openValueEntry()
{
    if (entry.isOpen())
        return;

    const auto& s = KnubLnF::schemeFor (*this);
    TypedValueEntry::Options options;
    options.font = getTitleFont (34.0f);
    options.leftIndent = 2;
    options.topIndent = 4;
    options.allowedCharacters = "0123456789";
    options.maxLength = 3;
    options.background = juce::Colours::transparentBlack;
    options.outline = juce::Colours::transparentBlack;
    options.focusedOutline = juce::Colours::transparentBlack;
    options.text = s.text;
    options.highlightedText = s.text;
    options.highlight = s.primary.withAlpha (alphaByte (0.35f));
    options.caret = s.primary;

    // The field shows the macro as a whole percentage; a typed one (leading number, none reads as
    // 0) goes back to 0..127. The shown percentage is rounded, so written back unchanged it would
    // move the macro (45 shows as 35, and 35 % is 44): the entry commits nothing for it.
    entry.open (*this, getValueTextArea(), juce::String (percentFor (slider.getValue())), options,
                [this] (const juce::String& text) {
                    const auto percent = juce::jlimit (0.0, 100.0, text.trim().getDoubleValue());
                    setMacroValue (percent * editor::macroMaximum / 100.0, juce::sendNotificationAsync);
                });
    repaint();
}

void MacroDisplay::cancelValueEntry()
{
    entry.cancel();
}

//==============================================================================
// Painting.

void MacroDisplay::resized()
{
    particles.setBounds (getLocalBounds());
    slider.setBounds (sliderArea);
}

void MacroDisplay::lookAndFeelChanged()
{
    rebuildArtwork();
    repaint();
}

void MacroDisplay::rebuildArtwork()
{
    const auto& s = KnubLnF::schemeFor (*this);
    knobDrawable = makeThemedKnobDrawable (s);
    logoDrawable = buildThemedLogo (s, s.text);
}

void MacroDisplay::paint (juce::Graphics& g)
{
    const auto& s = KnubLnF::schemeFor (*this);
    if (knobDrawable == nullptr)
        rebuildArtwork();

    // The figures at the display's place in its parent, the context moved back onto it (see own).
    const auto corner = getPosition().toFloat();
    g.addTransform (juce::AffineTransform::translation (-corner));

    // The wordmark glows as the macro passes its half-way point (never on light schemes).
    const auto glow = isLightScheme (s) ? 0.0f : 0.8f * glowFor (slider.getValue());
    {
        const auto font = getTitleFont (43.5f);
        const auto box = (juce::Rectangle<float> (0.0f, own::wordmarkTop, (float) getWidth(), wordmarkHeight) + corner)
                             .translated (shakeB.x, shakeB.y);
        drawSlantedGlowText (g, "KNUB", box, font, s.primary, 15.0f, glow, juce::Justification::centred);
        drawSlantedText (g, "KNUB", box, font, s, s.text, s.primary, 15.0f, 3, 3, 0.45f, 4, juce::Justification::centred);
    }

    paintKnob (g, s, corner);

    // The macro's percentage, the number and its sign centred on the knob's axis.
    const auto number = juce::String (percentFor (slider.getValue()));
    const auto numberFont = getTitleFont (34.0f);
    const auto signFont = getTitleFont (26.0f);
    const auto numberWidth = std::ceil (numberFont.getStringWidthFloat (number));
    const auto signWidth = std::ceil (signFont.getStringWidthFloat ("%"));
    const auto total = numberWidth + readoutSignGap + signWidth;
    const auto readoutCorner = juce::Point<float> (own::readoutLeft, own::readoutTop) + corner;
    const auto x0 = readoutCorner.x + shakeA.x + readoutHalfWidth - total / 2.0f;
    const auto y0 = readoutCorner.y + shakeA.y;

    valueTextArea = juce::Rectangle<int> (juce::roundToInt (x0 - 6.0f), juce::roundToInt (y0), juce::roundToInt (total + 12.0f),
                                          (int) readoutHeight) - getPosition();

    if (entry.isOpen())
        return; // the typed entry covers the read-out

    const juce::Rectangle<float> numberBox (x0, y0, numberWidth, readoutHeight);
    const juce::Rectangle<float> signBox (x0 + numberWidth + readoutSignGap, y0, signWidth, readoutHeight);
    drawSlantedGlowText (g, number, numberBox, numberFont, s.primary, 15.0f, glow, juce::Justification::centred);
    drawSlantedGlowText (g, "%", signBox, signFont, s.primary, 15.0f, glow, juce::Justification::centred);
    drawSlantedText (g, number, numberBox, numberFont, s, s.text, s.primary, 15.0f, 2, 2, 0.45f, 4,
                     juce::Justification::centred);
    drawSlantedText (g, "%", signBox, signFont, s, s.text, s.primary, 15.0f, 2, 2, 0.45f, 3, juce::Justification::centred);
}

void MacroDisplay::paintKnob (juce::Graphics& g, const ColourScheme& s, juce::Point<float> corner)
{
    const auto light = isLightScheme (s);
    const auto v = juce::jlimit (0.0f, 1.0f, heat.getShownMacro());
    const auto angle = knobSweepStart + knobSweepAngle * v;
    const auto centre = knobCentre + corner;
    const auto placed = [corner] (juce::Rectangle<float> figure) { return figure + corner; };

    knobArea = knobHitArea;

    {
        // Glow and particles stay inside the display well.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (getBounds());

        juce::ColourGradient glow (s.primary.withAlpha ((juce::uint8) 26), centre, s.primary.withAlpha ((juce::uint8) 0),
                                   centre.translated (glowRadius, 0.0f), true);
        glow.addColour (0.45, s.primary.withAlpha ((juce::uint8) 10));
        g.setGradientFill (glow);
        g.fillEllipse (placed (own::glowDisc));

        const auto scene = particles.getScene();
        renderParticles (g, { scene.streaks, scene.bolts, scene.centre + corner, scene.outward, scene.intensity }, s,
                         knobFaceRadius);
    }

    // A faint lit edge toward the upper left and the drop shadow toward the lower right.
    juce::Path disc;
    disc.addEllipse (placed (own::knobDisc));
    knobRimCache.drawPathShadow (g, disc, (light ? juce::Colours::white : s.text).withAlpha ((juce::uint8) 22), { -6, -7 }, {});
    knobShadowCache.drawPathShadow (g, disc, juce::Colours::black.withAlpha ((juce::uint8) 158), { 6, 8 }, {});

    if (knobDrawable != nullptr)
    {
        knobDrawable->setTransform (juce::AffineTransform::scale (knobArtworkScale).translated (own::knobArtworkOffset + corner));
        knobDrawable->draw (g, 1.0f);
    }

    {
        // Rim ring: an even-odd ring lit from below.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path ring;
        ring.addEllipse (placed (own::rimOuter));
        ring.addEllipse (placed (own::rimInner));
        ring.setUsingNonZeroWinding (false);
        g.reduceClipRegion (ring);

        juce::ColourGradient rim (scaledColour (s.bg, 20.0f / 31.0f), centre.x, own::rimGradientTop + corner.y,
                                  mixToText (s, light ? 0.198f : 0.66f), centre.x, own::rimGradientBottom + corner.y, false);
        rim.addColour (0.5, mixToText (s, light ? 0.093f : 0.31f));
        g.setGradientFill (rim);
        g.fillEllipse (placed (own::rimFill));
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path inner;
        inner.addEllipse (placed (own::rimInner));
        g.reduceClipRegion (inner);

        juce::ColourGradient line (scaledColour (s.bg, 0.625f), centre.x, own::rimLineGradientTop + corner.y,
                                   mixToText (s, light ? 0.285f : 0.95f), centre.x, own::rimLineGradientBottom + corner.y, false);
        line.addColour (0.5, mixToText (s, light ? 0.093f : 0.31f));
        g.setGradientFill (line);
        g.drawEllipse (placed (own::rimLine), rimLineWidth);
    }

    constexpr float arcRadius = 67.83626f;
    {
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, knobSweepStart, knobSweepStart + knobSweepAngle, true);
        g.setColour (s.panel.interpolatedWith (s.text, light ? 0.042f : 0.14f));
        g.strokePath (track, juce::PathStrokeType (3.83019f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (v > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, knobSweepStart, angle, true);
        g.setGradientFill (juce::ColourGradient (s.primary, centre.x - arcRadius, centre.y, s.secondary,
                                                 centre.x + arcRadius, centre.y, false));
        g.strokePath (value, juce::PathStrokeType (2.75774f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The logo on the knob face stands upright at the maximum and turns back by up to 270 degrees;
    // while bypassed it flies instead (the bypass overlay draws it).
    if (bypass.getFade() <= 0.0f && logoDrawable != nullptr && logoDrawable->getDrawableBounds().getHeight() > 0.0f)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation ((v - 1.0f) * knobSweepAngle, centre.x, centre.y));
        logoDrawable->setTransform (juce::AffineTransform::scale (faceLogoScale)
                                        .translated (centre.x - faceLogoScale * faceLogoAnchor.x, centre.y - faceLogoScale * faceLogoAnchor.y));
        logoDrawable->draw (g, 0.5f);
    }

    // The pointer: a rounded bar from radius 53.1 in to 37.0, with a glow, a bright-to-dark fill
    // and a darker tip.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (centre.x, centre.y);
    constexpr float pointerX = -2.41497f, pointerOuter = -53.12936f, pointerWidth = 4.82994f;
    constexpr float pointerLength = 16.09980f, pointerInner = -37.02955f, tipDepth = 0.80499f;

    juce::Path pointer;
    pointer.addRoundedRectangle (pointerX, pointerOuter, pointerWidth, pointerLength, -pointerX);
    pointer.applyTransform (toKnob);

    drawGlowStroke (g, pointer, s.primary, knobFaceRadius, getHighlight());

    g.setGradientFill (juce::ColourGradient (towardWhite (s.primary, 20.0f / 21.0f),
                                             juce::Point<float> (0.0f, pointerOuter).transformedBy (toKnob),
                                             scaledColour (s.primary, 5.0f / 6.0f),
                                             juce::Point<float> (0.0f, pointerInner).transformedBy (toKnob), false));
    g.fillPath (pointer);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (pointer);
        juce::Path tip;
        tip.addRectangle (pointerX, pointerOuter, pointerWidth, tipDepth);
        tip.applyTransform (toKnob);
        g.setColour (juce::Colours::black.withAlpha (alphaByte (light ? 0.1125f : 0.25f)));
        g.fillPath (tip);
    }
}
} // namespace qfn
