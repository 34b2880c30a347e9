// The advanced panel: its tiles, switches and knobs, the erosion pad, SYNC and the glass, placed and faded together.

#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/KnubLnF.h"

#include "processor/ParameterIds.h"
#include "processor/ShiftControl.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/KnobPlacement.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/PowerSwitchTile.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr float tileWidth = 200.0f;
constexpr float tileTop = 178.0f;
constexpr float tileBottom = 303.0f;
constexpr float bracketArm = 50.0f;   // along the top and bottom edges
constexpr float bracketDrop = 28.0f;  // down or up the sides
constexpr float switchSize = 13.0f;
constexpr float offBrightness = 0.42f; // an off tile is drawn at 42 % of its alpha
constexpr float titleFontHeight = 17.49f;
constexpr float titleShearDegrees = 15.0f;

constexpr AccentRole tileAccentRoles[AdvancedPanel::numTiles] = { AccentRole::disperserTile, AccentRole::freqShiftTile,
                                                                  AccentRole::transientTile };

// Where the panel's controls sit, in its own units.
constexpr KnobPlacement panelKnob { 85.0f, 28.5f, 2.48325f, 64.0f, 15.0f, 16.5f };
constexpr float tileKnobInset = 50.0f;      // a tile's knob centres lie this far in from its sides ...
constexpr float tileKnobDrop = 53.0f;       // ... and this far below its top
constexpr float tightKnobFromRight = 49.0f; // TIGHT's centre from the panel's right edge
const juce::Rectangle<int> erosionPadBounds { 6, 6, 158, 150 };
constexpr int syncBadgeWidth = 46, syncBadgeHeight = 15;
constexpr int syncBadgeRise = 7;            // the badge's top above the FREQ SHIFT tile's bottom edge
constexpr float glassCornerRadius = 3.0f;

Tween makeTween (int durationMs)
{
    return Tween::fromZeroToOne (durationMs, TweenEasing::sineOut, TweenEasing::sineOut);
}

bool isOn (const juce::RangedAudioParameter* p)
{
    return p == nullptr || p->getValue() > 0.5f;
}

/** The colour with its alpha multiplied by `factor`, rounded to the nearest byte (ties to even). */
juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    return c.withAlpha ((juce::uint8) std::min (255, qfn::nearestEven ((float) c.getAlpha() * factor)));
}

float gapFor (float width)
{
    return (width - 3.0f * tileWidth) * 0.25f;
}

/** Dims a control to 0.42 + 0.58 x amount (amount clamped to 0..1); an unchanged alpha is left alone. */
void setFadedAlpha (juce::Component& component, float amount)
{
    constexpr float offAlpha = 0.42f, onAlphaSpan = 0.58f; // a switched-off module's controls at 42 %
    const auto alpha = offAlpha + onAlphaSpan * juce::jlimit (0.0f, 1.0f, amount);
    if (! juce::approximatelyEqual (component.getAlpha(), alpha))
        component.setAlpha (alpha);
}

/** Binds `knob` to `parameterId` and names it after the parameter. */
void bindKnob (KnubKnob& knob, juce::AudioProcessorValueTreeState& tree, const char* parameterId)
{
    knob.attachToParameter (tree, parameterId);
    knob.updateTooltip();
    knob.setComponentID (parameterId);
}

bool isShiftSynced (const juce::AudioProcessorValueTreeState& tree)
{
    const auto* sync = tree.getParameter (ids::shiftSync);
    return sync != nullptr && sync->getValue() > 0.5f;
}

} // namespace

const AdvancedPanel::TileText AdvancedPanel::disperserText {
    "DISPERSER", ids::dispOn,
    { ids::disp, "AMOUNT", "%", "Smears sharp hits into a deep swooping tail" },
    { ids::dispFreq, "FREQ", "Hz", "Where that swoop sits" },
};

const AdvancedPanel::TileText AdvancedPanel::freqShiftText {
    "FREQ SHIFT", ids::shiftOn,
    { ids::shift, "SHIFT", "", "Slides the whole sound up or down for a metallic wobble" },
    { ids::shiftFreq, "X OVER", "Hz", "Keeps everything below this out of the wobble" },
};

const AdvancedPanel::TileText AdvancedPanel::transientText {
    "TRANSIENT", ids::tsOn,
    { ids::tsAmount, "AMOUNT", "%", "Sharpens or softens the attack of every hit" },
    { ids::tsSpeed, "SPEED", "%", "How fast the envelope of the transient shaper takes to complete" },
};

const AdvancedPanel::KnobText AdvancedPanel::tightText {
    ids::tight, "TIGHT", "%", "Tightens up reverbs or long tails - low is a slow fade, high cuts it off"
};

AdvancedPanel::ModuleTile::ModuleTile (juce::AudioProcessorValueTreeState& tree, const TileText& text)
    : title (text.title),
      left (text.left.label, text.left.unit, text.left.tooltip),
      right (text.right.label, text.right.unit, text.right.tooltip),
      switchParameter (tree.getParameter (text.switchId)),
      switchTween (makeTween (160))
{
    bindKnob (left, tree, text.left.parameterId);
    bindKnob (right, tree, text.right.parameterId);
}

AdvancedPanel::AdvancedPanel (juce::AudioProcessorValueTreeState& tree, PresetValueProvider presetValue)
    : parameters (tree),
      curve (tree),
      erosionPad (tree),
      disperser (tree, disperserText),
      freqShift (tree, freqShiftText),
      transient (tree, transientText),
      tightKnob (tightText.label, tightText.unit, tightText.tooltip)
{
    addAndMakeVisible (curve);
    setOpaque (true);

    controlLayer.setInterceptsMouseClicks (false, true); // clicks between the controls reach the switches
    addAndMakeVisible (controlLayer);

    erosionPad.setTooltip ("FUZZ TONE - Shapes the noise at the head of the fuzz chain. Left/right is frequency, "
                           "up/down is the FUZZ amount, wheel or command-drag sets the width.");
    erosionPad.setComponentID ("erosionPad");
    controlLayer.addAndMakeVisible (erosionPad);

    bindKnob (tightKnob, tree, tightText.parameterId);
    for (auto* knob : { &disperser.left, &disperser.right, &freqShift.left, &freqShift.right, &transient.left,
                        &transient.right, &tightKnob })
    {
        knob->defaultValueProvider = presetValue;
        controlLayer.addAndMakeVisible (*knob);
    }
    configureKnobs();

    if (tree.getParameter (ids::shiftSync) != nullptr)
        syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ids::shiftSync, syncBadge);
    syncBadge.setTooltip ("SYNC - Locks the wobble to your project tempo");
    syncBadge.onClick = [this] {
        // The SHIFT text switches between hertz and note divisions.
        freqShift.left.updateTooltip();
        freqShift.left.repaint();
    };
    syncBadge.setComponentID ("syncBadge");
    controlLayer.addAndMakeVisible (syncBadge);

    glass.setOpaque (false);
    glass.setInterceptsMouseClicks (false, false);
    glass.setComponentID ("glass");
    controlLayer.addAndMakeVisible (glass);

    tightParam = tree.getParameter (ids::tightOn);
    tightTween = makeTween (160);
    for (auto& t : hoverTweens)
        t = makeTween (120);

    refresh();
}

AdvancedPanel::~AdvancedPanel() = default;

void AdvancedPanel::configureKnobs()
{
    using Behaviour = KnubKnob::Behaviour;

    Behaviour plusMinus;
    plusMinus.endMarks = 1;
    disperser.left.setBehaviour (plusMinus);

    Behaviour inParameterRange;
    inParameterRange.useParameterRange = true;
    disperser.right.setBehaviour (inParameterRange);
    freqShift.right.setBehaviour (inParameterRange);

    {
        Behaviour amount;
        amount.endMarks = 1;
        amount.bipolar = true;
        amount.detentValue = 0.0;
        amount.detentRadius = 2.5;
        transient.left.setBehaviour (amount);
    }

    {
        auto& speed = transient.right;
        speed.setBehaviour (inParameterRange);
        speed.textFromValue = [] (double value) {
            return (value < 100.0 ? juce::String (value, 1) : juce::String ((long long) std::llround (value))) + " %";
        };
        speed.repaint();
    }

    {
        // The OFF detent is a sliver of 0.0315 knob units (0.5 Hz either side of 64).
        auto& shift = freqShift.left;
        Behaviour behaviour;
        behaviour.bipolar = true;
        behaviour.endMarks = 2;
        behaviour.detentValue = 64.0;
        behaviour.detentRadius = 0.03150177001953125;
        behaviour.dragCurve = 2.5;
        shift.setBehaviour (behaviour);
        shift.textFromValue = [this] (double value) { return shiftEditorText (value, isShiftSynced (parameters)); };
        shift.valueFromText = [this] (const juce::String& text) { return shiftKnobFromEditorText (text, isShiftSynced (parameters)); };
        shift.repaint();
    }
}

void AdvancedPanel::setSampleRate (double rate)
{
    curve.setSampleRate (rate);
}

juce::RangedAudioParameter* AdvancedPanel::switchParameter (int index) const
{
    return index == tightIndex ? tightParam : tiles[(size_t) index]->switchParameter;
}

void AdvancedPanel::refresh()
{
    curve.refresh();

    for (int i = 0; i <= tightIndex; ++i)
    {
        const auto on = isOn (switchParameter (i));
        auto& stored = i == tightIndex ? tightOn : tiles[(size_t) i]->switchOn;
        if (on != stored)
        {
            stored = on;
            repaint();
        }

        auto& tween = i == tightIndex ? tightTween : tiles[(size_t) i]->switchTween;
        if (! refreshedOnce)
            FrameClock::startTween (tween, on, true, *this); // the panel opens showing the true states
        else if (tween.forward != on)
            FrameClock::startTween (tween, on, false, *this);
    }

    auto moving = ! tightTween.isAtRest();
    for (const auto* tile : tiles)
        moving = moving || ! tile->switchTween.isAtRest();
    for (const auto& t : hoverTweens)
        moving = moving || ! t.isAtRest();

    refreshedOnce = true;
    if (moving)
        repaint();
}

void AdvancedPanel::advanceFrame() noexcept
{
    for (auto* tile : tiles)
        FrameClock::advanceTween (tile->switchTween, *this);
    FrameClock::advanceTween (tightTween, *this);
    for (auto& t : hoverTweens)
        FrameClock::advanceTween (t, *this);
}

void AdvancedPanel::stepFrame (float dtSeconds, double sampleRate, bool open, bool analyserRunning)
{
    curve.updateAnalyser (dtSeconds, analyserRunning);
    erosionPad.refresh();

    if (open)
    {
        setSampleRate (sampleRate);
        refresh();
        advanceFrame();
    }

    fadeSwitchedOffControls();
}

void AdvancedPanel::fadeSwitchedOffControls()
{
    // Controls of a switched-off module fade to 42 % with the switch's animation.
    setFadedAlpha (tightKnob, tightTween.getValue());
    for (auto* tile : tiles)
    {
        const auto on = tile->switchTween.getValue();
        setFadedAlpha (tile->left, on);
        setFadedAlpha (tile->right, on);
    }
    setFadedAlpha (syncBadge, freqShift.switchTween.getValue());
}

void AdvancedPanel::setScopeRing (ScopeRing* ring) noexcept
{
    curve.setScopeRing (ring);
}

juce::Colour AdvancedPanel::getTileAccent (int tile) const noexcept
{
    const auto* scheme = getScheme();
    return scheme != nullptr ? scheme->accent (tileAccentRoles[juce::jlimit (0, numTiles - 1, tile)]) : juce::Colour();
}

const ColourScheme* AdvancedPanel::getScheme() const
{
    return KnubLnF::findScheme (*this);
}

bool AdvancedPanel::isSwitchOn (int index) const noexcept
{
    if (index == tightIndex)
        return tightOn;
    return index >= 0 && index < numTiles ? tiles[(size_t) index]->switchOn : false;
}

float AdvancedPanel::hoverAmount (int index) const noexcept
{
    return index >= 0 && index < (int) hoverTweens.size() ? hoverTweens[(size_t) index].getValue() : 0.0f;
}

juce::Rectangle<float> AdvancedPanel::tileBounds (int tile, float width)
{
    const auto gap = gapFor (width);
    return { (gap + tileWidth) * (float) tile + gap, tileTop, tileWidth, tileBottom - tileTop };
}

juce::Rectangle<float> AdvancedPanel::tileSwitchBounds (int tile, float width)
{
    return { tileBounds (tile, width).getX() + 1.0f, tileTop + 1.0f, switchSize, switchSize };
}

juce::Rectangle<float> AdvancedPanel::tightSwitchBounds (float width)
{
    return { width - 91.0f, 6.0f, switchSize, switchSize };
}

juce::Rectangle<int> AdvancedPanel::curveBounds (int width)
{
    return { 169, 6, std::max (width - 268, 40), 150 };
}

int AdvancedPanel::switchAt (juce::Point<float> p) const
{
    const auto width = (float) getWidth();
    if (tightSwitchBounds (width).contains (p))
        return tightIndex;
    for (int tile = 0; tile < numTiles; ++tile)
        if (tileSwitchBounds (tile, width).contains (p))
            return tile;
    return -1;
}

void AdvancedPanel::toggle (juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (isOn (parameter) ? 0.0f : 1.0f);
    parameter->endChangeGesture();
}

void AdvancedPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto index = switchAt (e.position);
    if (index < 0)
        return;

    toggle (switchParameter (index));
    refresh();
    repaint();
}

void AdvancedPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto index = switchAt (e.position);
    if (index == hoverIndex)
        return;

    hoverIndex = index;
    for (int j = 0; j < (int) hoverTweens.size(); ++j)
        FrameClock::startTween (hoverTweens[(size_t) j], j == index, false, *this);
    setMouseCursor (index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void AdvancedPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex != -1)
    {
        hoverIndex = -1;
        for (auto& t : hoverTweens)
            FrameClock::startTween (t, false, false, *this);
        repaint();
    }
    setMouseCursor (juce::MouseCursor());
}

void AdvancedPanel::resized()
{
    const auto width = getWidth();
    const auto curveBox = curveBounds (width);
    curve.setBounds (curveBox);

    // The layer's origin is the parent's: a control's place on it is its place in the panel moved by
    // the panel's position.
    const auto onLayer = getPosition();
    controlLayer.setBounds (juce::Rectangle<int>::leftTopRightBottom (-onLayer.x, -onLayer.y, getWidth(), getHeight()));
    erosionPad.setBounds (erosionPadBounds + onLayer);

    const auto place = [onLayer] (KnubKnob& knob, float centreX, float centreY) {
        knob.setBounds (panelKnob.apply (knob, { centreX, centreY }) + onLayer);
    };
    for (int tile = 0; tile < numTiles; ++tile)
    {
        const auto box = tileBounds (tile, (float) width);
        place (tiles[(size_t) tile]->left, box.getX() + tileKnobInset, box.getY() + tileKnobDrop);
        place (tiles[(size_t) tile]->right, box.getRight() - tileKnobInset, box.getY() + tileKnobDrop);
    }

    // TIGHT sits vertically centred in the curve's band.
    const auto tightCentreY = ((float) curveBox.getHeight() - panelKnob.height()) / 2.0f + (float) curveBox.getY()
                              + panelKnob.radius + panelKnob.gap;
    place (tightKnob, (float) width - tightKnobFromRight, tightCentreY);

    // SYNC is centred on the FREQ SHIFT tile, across its bottom edge.
    const auto shiftTile = tileBounds (freqShiftTile, (float) width);
    syncBadge.setBounds (juce::Rectangle<int> (juce::roundToInt (shiftTile.getCentreX()) - syncBadgeWidth / 2,
                                               juce::roundToInt (shiftTile.getBottom()) - syncBadgeRise, syncBadgeWidth,
                                               syncBadgeHeight)
                         + onLayer);

    // The glass covers the panel and outlines its two screens.
    glass.setBounds (getLocalBounds() + onLayer);
    const auto pane = [] (juce::Rectangle<int> screen) {
        const auto r = screen.toFloat();
        return GlassPane { r.getX(), r.getY(), r.getWidth(), r.getHeight(), glassCornerRadius };
    };
    glass.setPanes ({ pane (erosionPadBounds), pane (curveBox) });
}

void AdvancedPanel::moved()
{
    resized(); // the layer follows the parent's origin
}

void AdvancedPanel::paintTile (juce::Graphics& g, int tile, float width)
{
    const auto& s = KnubLnF::schemeFor (*this);
    const auto box = tileBounds (tile, width);
    const auto x0 = box.getX(), x1 = box.getRight();

    // Four corner brackets.
    juce::Path brackets;
    auto bracket = [&brackets] (float ax, float ay, float cx, float cy, float bx, float by)
    {
        brackets.startNewSubPath (ax, ay);
        brackets.lineTo (cx, cy);
        brackets.lineTo (bx, by);
    };
    bracket (x0 + bracketArm, tileTop, x0, tileTop, x0, tileTop + bracketDrop);
    bracket (x1 - bracketArm, tileTop, x1, tileTop, x1, tileTop + bracketDrop);
    bracket (x0 + bracketArm, tileBottom, x0, tileBottom, x0, tileBottom - bracketDrop);
    bracket (x1 - bracketArm, tileBottom, x1, tileBottom, x1, tileBottom - bracketDrop);

    const auto accent = s.accent (tileAccentRoles[tile]);
    const auto on = FrameClock::advanceTween (tiles[(size_t) tile]->switchTween, *this);
    const auto brightness = offBrightness + (1.0f - offBrightness) * on;

    g.setColour (scaledAlpha (accent, brightness));
    g.strokePath (brackets, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The title sits in a gap cut into the top edge.
    const auto font = makeTypefaceFont (KnubTypefaces::get()->title, titleFontHeight, "Impact", juce::Font::bold);
    const auto title = juce::String (tiles[(size_t) tile]->title);
    const auto titleWidth = std::ceil (font.getStringWidthFloat (title));
    const auto boxWidth = titleWidth + 16.0f;
    const auto left = x0 + tileWidth * 0.5f - boxWidth * 0.5f;
    g.setColour (s.panel);
    g.fillRect (juce::Rectangle<float> (left + 2.0f, 174.0f, std::max (boxWidth - 4.0f, 0.0f), 7.0f));
    drawShearedTextPath (g, title, { left, 168.0f, boxWidth, 19.0f }, font, s, scaledAlpha (s.text, brightness),
                         titleShearDegrees);

    const auto hover = FrameClock::advanceTween (hoverTweens[(size_t) tile], *this);
    drawPowerSwitchTile (g, tileSwitchBounds (tile, width), s, on, hover, accent);
}

void AdvancedPanel::paint (juce::Graphics& g)
{
    const auto* scheme = getScheme();
    if (scheme == nullptr)
        return;

    const auto& s = *scheme;
    const auto width = (float) getWidth();

    g.fillAll (s.panel);
    g.setColour (s.panelAccent);
    g.drawLine (0.0f, 0.5f, width, 0.5f, 1.0f);

    for (int tile = 0; tile < numTiles; ++tile)
        paintTile (g, tile, width);

    const auto hover = FrameClock::advanceTween (hoverTweens[tightIndex], *this);
    const auto on = FrameClock::advanceTween (tightTween, *this);
    drawPowerSwitchTile (g, tightSwitchBounds (width), s, on, hover, juce::Colour());
}
} // namespace qfn
