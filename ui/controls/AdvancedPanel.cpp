// The advanced panel: its tiles, switches and knobs, the erosion pad, SYNC and the glass, placed and faded together.

#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/KnubLnF.h"

#include "processor/ParameterIds.h"
#include "ui/controls/AdvancedPanelKnobs.h"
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

// Where the panel's controls sit, in its own units.
constexpr KnobPlacement panelKnob { 85.0f, 28.5f, 2.48325f, 64.0f, 15.0f, 16.5f }; // every knob's size
// The pad's box in the panel's own coordinates; resized() shifts it onto the control layer and
// also outlines it as one of the glass's two panes.
const juce::Rectangle<int> erosionPadBounds { 6, 6, 158, 150 };
constexpr int syncBadgeWidth = 46, syncBadgeHeight = 15;
// Worked at width 700: the FREQ SHIFT tile spans x 250..450 with its bottom at 303, so the badge
// lands at (327, 296, 46, 15) before being moved onto the layer.
constexpr int syncBadgeRise = 7;            // the badge's top above the FREQ SHIFT tile's bottom edge
constexpr float glassCornerRadius = 3.0f;

constexpr int switchMs = 160, hoverMs = 120; // animation lengths

/** Each tile's title, the switch that powers it and the scheme's accent it is drawn in, left to
    right; TIGHT's switch follows theirs. */
struct TileRow
{
    const char* title;
    const char* switchId;
    AccentRole accent;
};
// Indexed by the Tile enum, and the same index picks a tile's entry in switches and hoverTweens,
// so the row order must match that enum.
constexpr TileRow tileRows[AdvancedPanel::numTiles] = { { "DISPERSER", ids::dispOn, AccentRole::disperserTile },
                                                        { "FREQ SHIFT", ids::shiftOn, AccentRole::freqShiftTile },
                                                        { "TRANSIENT", ids::tsOn, AccentRole::transientTile } };
constexpr auto tightSwitchId = ids::tightOn;

Tween makeTween (int durationMs)
{
    // Both directions ease with sineOut, so switching on and switching off decelerate alike.
    return Tween::fromZeroToOne (durationMs, TweenEasing::sineOut, TweenEasing::sineOut);
}

bool isOn (const juce::RangedAudioParameter* p)
{
    // A missing parameter counts as on, so its tile and knobs stay at full brightness; otherwise
    // the normalised value must exceed one half.
    return p == nullptr || p->getValue() > 0.5f;
}

/** The colour with its alpha multiplied by `factor`, rounded to the nearest byte (ties to even). */
juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    // std::min caps the product at 255 for factors above 1. At alpha 255 and factor 0.42 the
    // product is 107.1, which rounds to 107.
    return c.withAlpha ((juce::uint8) std::min (255, qfn::nearestEven ((float) c.getAlpha() * factor)));
}

float gapFor (float width)
{
    // Three 200-unit tiles leave the remaining width split into four equal gaps, one on each side
    // and two between. At width 700 the gap is (700 - 600) / 4 = 25.
    return (width - 3.0f * tileWidth) * 0.25f;
}

/** Dims a control to 0.42 + 0.58 x amount (amount clamped to 0..1); an unchanged alpha is left alone. */
void setFadedAlpha (juce::Component& component, float amount)
{
    constexpr float offAlpha = 0.42f, onAlphaSpan = 0.58f; // a switched-off module's controls at 42 %
    // Worked: an amount of 0.5 gives 0.42 + 0.29 = 0.71, and any amount outside 0..1 is clamped
    // first, so the alpha stays within 0.42..1.
    const auto alpha = offAlpha + onAlphaSpan * juce::jlimit (0.0f, 1.0f, amount);
    // This runs every frame from stepFrame(), so the alpha is only set when it differs.
    if (! juce::approximatelyEqual (component.getAlpha(), alpha))
        component.setAlpha (alpha);
}

} // namespace

AdvancedPanel::AdvancedPanel (juce::AudioProcessorValueTreeState& tree, PresetValueProvider presetValue)
    : curve (tree),
      erosionPad (tree)
{
    // The curve is added before the layer, so the layer and everything on it sit in front of it.
    addAndMakeVisible (curve);
    setOpaque (true);

    // The layer passes clicks on its children through but not clicks on itself, so the switch
    // boxes painted on the panel still reach mouseDown() here.
    controlLayer.setInterceptsMouseClicks (false, true); // clicks between the controls reach the switches
    addAndMakeVisible (controlLayer);

    erosionPad.setTooltip ("FUZZ TONE - Shapes the noise at the head of the fuzz chain. Left/right is frequency, "
                           "up/down is the FUZZ amount, wheel or command-drag sets the width.");
    erosionPad.setComponentID ("erosionPad");
    controlLayer.addAndMakeVisible (erosionPad);

    for (const auto& row : panel::panelKnobs)
    {
        // Knob i belongs to row i of panel::panelKnobs; resized() and fadeSwitchedOffControls()
        // rely on that shared index.
        knobs.push_back (row.knob.create (tree, presetValue));
        controlLayer.addAndMakeVisible (*knobs.back());
    }

    // Without the parameter the badge gets no attachment and is not tied to any value.
    if (tree.getParameter (ids::shiftSync) != nullptr)
        syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ids::shiftSync, syncBadge);
    syncBadge.setTooltip ("SYNC - Locks the wobble to your project tempo");
    syncBadge.onClick = [this] {
        // The SHIFT text switches between hertz and note divisions.
        for (auto& knob : knobs)
        {
            // Only the SHIFT knob's text depends on SYNC, so only that knob is refreshed.
            if (knob->getComponentID() == ids::shift)
            {
                knob->updateTooltip();
                knob->repaint();
            }
        }
    };
    syncBadge.setComponentID ("syncBadge");
    controlLayer.addAndMakeVisible (syncBadge);

    glass.setOpaque (false);
    // Added last to the layer, the glass draws over every control yet takes no clicks, so the
    // controls beneath it still work.
    glass.setInterceptsMouseClicks (false, false);
    glass.setComponentID ("glass");
    controlLayer.addAndMakeVisible (glass);

    for (int i = 0; i < numSwitches; ++i)
    {
        // Switches 0..2 come from the tile rows and switch 3 from TIGHT; a missing id leaves a
        // null parameter, which isOn() treats as on.
        switches[(size_t) i].parameter = tree.getParameter (i == tightIndex ? tightSwitchId : tileRows[i].switchId);
        switches[(size_t) i].tween = makeTween (switchMs);
    }
    for (auto& t : hoverTweens)
        t = makeTween (hoverMs);

    // This first call finds refreshedOnce false and snaps every tween to its parameter's state.
    refresh();
}

AdvancedPanel::~AdvancedPanel() = default;

void AdvancedPanel::setSampleRate (double rate)
{
    curve.setSampleRate (rate);
}

void AdvancedPanel::refresh()
{
    curve.refresh();

    for (auto& powerSwitch : switches)
    {
        const auto on = isOn (powerSwitch.parameter);
        // A repaint is requested only when the polled state actually changes.
        if (on != powerSwitch.on)
        {
            powerSwitch.on = on;
            repaint();
        }

        // Later polls restart a tween only when its direction changes, so an animation already
        // heading the right way keeps running instead of starting over each frame.
        if (! refreshedOnce)
            FrameClock::startTween (powerSwitch.tween, on, true, *this); // the panel opens showing the true states
        else if (powerSwitch.tween.forward != on)
            FrameClock::startTween (powerSwitch.tween, on, false, *this);
    }

    auto moving = false;
    for (const auto& powerSwitch : switches)
        moving = moving || ! powerSwitch.tween.isAtRest();
    for (const auto& t : hoverTweens)
        moving = moving || ! t.isAtRest();

    // Set after the loop, so all four switches snap during the first refresh rather than only the
    // first one.
    refreshedOnce = true;
    // A repaint is also requested while any switch or hover tween is still moving, which keeps the
    // animation drawing frames until it settles.
    if (moving)
        repaint();
}

void AdvancedPanel::advanceFrame() noexcept
{
    for (auto& powerSwitch : switches)
        FrameClock::advanceTween (powerSwitch.tween, *this);
    for (auto& t : hoverTweens)
        FrameClock::advanceTween (t, *this);
}

void AdvancedPanel::stepFrame (float dtSeconds, double sampleRate, bool open, bool analyserRunning)
{
    // The analyser and the pad are stepped even while the panel is closed.
    curve.updateAnalyser (dtSeconds, analyserRunning);
    erosionPad.refresh();

    if (open)
    {
        setSampleRate (sampleRate);
        refresh();
        advanceFrame();
    }

    // Runs whether or not the panel is open, so the alphas always follow the tweens' current
    // values.
    fadeSwitchedOffControls();
}

void AdvancedPanel::fadeSwitchedOffControls()
{
    // Controls of a switched-off module fade to 42 % with the switch's animation.
    for (size_t i = 0; i < knobs.size(); ++i)
        setFadedAlpha (*knobs[i], switches[(size_t) panel::panelKnobs[i].powerSwitch].tween.getValue());
    setFadedAlpha (syncBadge, switches[freqShiftTile].tween.getValue());
}

void AdvancedPanel::setScopeRing (ScopeRing* ring) noexcept
{
    curve.setScopeRing (ring);
}

juce::Colour AdvancedPanel::getTileAccent (int tile) const noexcept
{
    const auto* scheme = getScheme();
    // An out-of-range tile is clamped into 0..2 instead of reading past tileRows.
    return scheme != nullptr ? scheme->accent (tileRows[juce::jlimit (0, numTiles - 1, tile)].accent) : juce::Colour();
}

const ColourScheme* AdvancedPanel::getScheme() const
{
    return KnubLnF::findScheme (*this);
}

bool AdvancedPanel::isSwitchOn (int index) const noexcept
{
    // An index outside 0..3 reports off.
    return index >= 0 && index < numSwitches ? switches[(size_t) index].on : false;
}

float AdvancedPanel::hoverAmount (int index) const noexcept
{
    return index >= 0 && index < (int) hoverTweens.size() ? hoverTweens[(size_t) index].getValue() : 0.0f;
}

juce::Rectangle<float> AdvancedPanel::tileBounds (int tile, float width)
{
    const auto gap = gapFor (width);
    // At width 700 and gap 25 the tiles start at x 25, 250 and 475, each 200 wide and spanning y
    // 178..303.
    return { (gap + tileWidth) * (float) tile + gap, tileTop, tileWidth, tileBottom - tileTop };
}

juce::Rectangle<float> AdvancedPanel::tileSwitchBounds (int tile, float width)
{
    // One unit in from the tile's top-left corner, which is where its top and left brackets meet.
    return { tileBounds (tile, width).getX() + 1.0f, tileTop + 1.0f, switchSize, switchSize };
}

juce::Rectangle<float> AdvancedPanel::tightSwitchBounds (float width)
{
    // At width 700 this box starts at x 609.
    return { width - 91.0f, 6.0f, switchSize, switchSize };
}

juce::Rectangle<int> AdvancedPanel::curveBounds (int width)
{
    // At width 700 the curve is 432 wide and spans 169..601; it never shrinks below 40 units.
    return { 169, 6, std::max (width - 268, 40), 150 };
}

int AdvancedPanel::switchAt (juce::Point<float> p) const
{
    const auto width = (float) getWidth();
    // TIGHT is tested first and then each tile in turn; the first box containing the point wins.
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
    // Wrapping the change in a gesture lets the host record the flip as one edit. The new value is
    // the opposite of what isOn() reads now.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (isOn (parameter) ? 0.0f : 1.0f);
    parameter->endChangeGesture();
}

void AdvancedPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto index = switchAt (e.position);
    if (index < 0)
        return;

    toggle (switches[(size_t) index].parameter);
    // refresh() runs at once, so the stored state and its tween follow the click without waiting
    // for the next frame poll.
    refresh();
    repaint();
}

void AdvancedPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto index = switchAt (e.position);
    // Hover tweens are restarted only when the switch under the mouse changes, not on every move.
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
    // The cursor is reset even when no switch was hovered.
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
    // Worked with the panel at (0, 358), 700 x 325: onLayer is (0, 358) and the layer spans (0,
    // -358) to (700, 325) in panel coordinates. Its origin lands on the parent's origin, so a
    // child placed at pad + onLayer = (6, 364) shows at the panel's (6, 6).
    controlLayer.setBounds (juce::Rectangle<int>::leftTopRightBottom (-onLayer.x, -onLayer.y, getWidth(), getHeight()));
    erosionPad.setBounds (erosionPadBounds + onLayer);

    // Each knob around its centre, from its tile or the curve's band; in the band the whole knob,
    // its label band included, is centred.
    const auto bandTop = ((float) curveBox.getHeight() - panelKnob.height()) / 2.0f + (float) curveBox.getY();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& row = panel::panelKnobs[i];
        // Tile knobs anchor at their tile's top-left. Band knobs anchor at x = the panel's width
        // inside the curve's vertically centred knob band, so row.offset places them back from the
        // right edge.
        const auto anchor = row.anchor == panel::KnobAnchor::tileTopLeft
                                ? tileBounds (row.powerSwitch, (float) width).getTopLeft()
                                : juce::Point<float> ((float) width, bandTop + panelKnob.radius + panelKnob.gap);
        knobs[i]->setBounds (panelKnob.apply (*knobs[i], anchor + row.offset) + onLayer);
    }

    // SYNC is centred on the FREQ SHIFT tile, across its bottom edge.
    const auto shiftTile = tileBounds (freqShiftTile, (float) width);
    syncBadge.setBounds (juce::Rectangle<int> (juce::roundToInt (shiftTile.getCentreX()) - syncBadgeWidth / 2,
                                               juce::roundToInt (shiftTile.getBottom()) - syncBadgeRise, syncBadgeWidth,
                                               syncBadgeHeight)
                         + onLayer);

    // The glass covers the panel and outlines its two screens.
    glass.setBounds (getLocalBounds() + onLayer);
    // Panes are given in panel coordinates; this works because the glass's bounds equal the
    // panel's local bounds moved by onLayer.
    const auto pane = [] (juce::Rectangle<int> screen) {
        const auto r = screen.toFloat();
        return GlassPane { r.getX(), r.getY(), r.getWidth(), r.getHeight(), glassCornerRadius };
    };
    glass.setPanes ({ pane (erosionPadBounds), pane (curveBox) });
}

void AdvancedPanel::moved()
{
    // Moving the panel changes onLayer, so every layer child must be placed again.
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

    const auto accent = s.accent (tileRows[tile].accent);
    // Painting also advances the tween, so the brightness follows time even between stepFrame()
    // calls.
    const auto on = FrameClock::advanceTween (switches[(size_t) tile].tween, *this);
    // An off switch (0) gives 0.42 and an on switch (1) gives 1, the same span setFadedAlpha()
    // uses.
    const auto brightness = offBrightness + (1.0f - offBrightness) * on;

    g.setColour (scaledAlpha (accent, brightness));
    g.strokePath (brackets, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The title sits in a gap cut into the top edge.
    const auto font = makeTypefaceFont (KnubTypefaces::get()->title, titleFontHeight, "Impact", juce::Font::bold);
    const auto title = juce::String (tileRows[tile].title);
    const auto titleWidth = std::ceil (font.getStringWidthFloat (title));
    const auto boxWidth = titleWidth + 16.0f;
    const auto left = x0 + tileWidth * 0.5f - boxWidth * 0.5f;
    g.setColour (s.panel);
    // A strip in the panel colour, 7 units high from y 174, covers the top edge at 178 and is
    // inset 2 units at each end. This cuts the gap that the title sits in; max() keeps its width
    // from going negative.
    g.fillRect (juce::Rectangle<float> (left + 2.0f, 174.0f, std::max (boxWidth - 4.0f, 0.0f), 7.0f));
    drawShearedTextPath (g, title, { left, 168.0f, boxWidth, 19.0f }, font, s, scaledAlpha (s.text, brightness),
                         titleShearDegrees);

    const auto hover = FrameClock::advanceTween (hoverTweens[(size_t) tile], *this);
    drawPowerSwitchTile (g, tileSwitchBounds (tile, width), s, on, hover, accent);
}

void AdvancedPanel::paint (juce::Graphics& g)
{
    const auto* scheme = getScheme();
    // With no scheme nothing is drawn, although the panel is marked opaque.
    if (scheme == nullptr)
        return;

    const auto& s = *scheme;
    const auto width = (float) getWidth();

    g.fillAll (s.panel);
    g.setColour (s.panelAccent);
    // At y 0.5 the 1-unit line is centred on the panel's first row of pixels.
    g.drawLine (0.0f, 0.5f, width, 0.5f, 1.0f);

    for (int tile = 0; tile < numTiles; ++tile)
        paintTile (g, tile, width);

    const auto hover = FrameClock::advanceTween (hoverTweens[tightIndex], *this);
    const auto on = FrameClock::advanceTween (switches[tightIndex].tween, *this);
    // TIGHT's switch is drawn with a transparent colour in place of a tile accent.
    drawPowerSwitchTile (g, tightSwitchBounds (width), s, on, hover, juce::Colour());
}
} // namespace qfn
