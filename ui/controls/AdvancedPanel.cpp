#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/KnubLnF.h"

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
constexpr float tileWidth = 200.0f;
constexpr float tileTop = 178.0f;
constexpr float tileBottom = 303.0f;
constexpr float bracketArm = 50.0f;   // along the top and bottom edges
constexpr float bracketDrop = 28.0f;  // down or up the sides
constexpr float switchSize = 13.0f;
constexpr float offBrightness = 0.42f; // an off tile is drawn at 42 % of its alpha
constexpr float titleFontHeight = 17.49f;
constexpr float titleShearDegrees = 15.0f;

const char* const tileTitles[AdvancedPanel::numTiles] = { "DISPERSER", "FREQ SHIFT", "TRANSIENT" };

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
} // namespace

AdvancedPanel::AdvancedPanel (juce::AudioProcessorValueTreeState& tree)
    : curve (tree)
{
    addAndMakeVisible (curve);
    setOpaque (true);

    namespace ids = qfn::ids;
    tileSwitchParams = { tree.getParameter (ids::dispOn), tree.getParameter (ids::shiftOn), tree.getParameter (ids::tsOn) };
    tightParam = tree.getParameter (ids::tightOn);

    for (auto& t : tileTweens)
        t = makeTween (160);
    tightTween = makeTween (160);
    for (auto& t : hoverTweens)
        t = makeTween (120);

    refresh();
}

AdvancedPanel::~AdvancedPanel() = default;

void AdvancedPanel::setSampleRate (double rate)
{
    curve.setSampleRate (rate);
}

juce::RangedAudioParameter* AdvancedPanel::switchParameter (int index) const
{
    return index == tightIndex ? tightParam : tileSwitchParams[(size_t) index];
}

void AdvancedPanel::refresh()
{
    curve.refresh();

    for (int i = 0; i <= tightIndex; ++i)
    {
        const auto on = isOn (switchParameter (i));
        auto& stored = i == tightIndex ? tightOn : tileSwitchOn[(size_t) i];
        if (on != stored)
        {
            stored = on;
            repaint();
        }

        auto& tween = i == tightIndex ? tightTween : tileTweens[(size_t) i];
        if (! refreshedOnce)
            FrameClock::startTween (tween, on, true, *this); // the panel opens showing the true states
        else if (tween.forward != on)
            FrameClock::startTween (tween, on, false, *this);
    }

    auto moving = ! tightTween.isAtRest();
    for (const auto& t : tileTweens)
        moving = moving || ! t.isAtRest();
    for (const auto& t : hoverTweens)
        moving = moving || ! t.isAtRest();

    refreshedOnce = true;
    if (moving)
        repaint();
}

void AdvancedPanel::advanceFrame() noexcept
{
    for (auto& t : tileTweens)
        FrameClock::advanceTween (t, *this);
    FrameClock::advanceTween (tightTween, *this);
    for (auto& t : hoverTweens)
        FrameClock::advanceTween (t, *this);
}

void AdvancedPanel::stepFrame (float dtSeconds, double sampleRate, bool open, bool analyserRunning)
{
    curve.updateAnalyser (dtSeconds, analyserRunning);
    if (! open)
        return;

    setSampleRate (sampleRate);
    refresh();
    advanceFrame();
}

void AdvancedPanel::setScopeRing (ScopeRing* ring) noexcept
{
    curve.setScopeRing (ring);
}

void AdvancedPanel::setTileAccents (const std::array<juce::Colour, numTiles>& tileAccents)
{
    tileColours = tileAccents;
    tileColoursSet = true;
    repaint();
}

juce::Colour AdvancedPanel::getTileAccent (int tile) const noexcept
{
    if (tileColoursSet)
        return tileColours[(size_t) juce::jlimit (0, numTiles - 1, tile)];
    const auto* scheme = getScheme();
    return scheme != nullptr ? scheme->primary : juce::Colour();
}

const ColourScheme* AdvancedPanel::getScheme() const
{
    return KnubLnF::findScheme (*this);
}

bool AdvancedPanel::isSwitchOn (int index) const noexcept
{
    if (index == tightIndex)
        return tightOn;
    return index >= 0 && index < numTiles ? tileSwitchOn[(size_t) index] : false;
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
    curve.setBounds (curveBounds (getWidth()));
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

    const auto accent = tileColoursSet ? tileColours[(size_t) tile] : s.primary;
    const auto on = FrameClock::advanceTween (tileTweens[(size_t) tile], *this);
    const auto brightness = offBrightness + (1.0f - offBrightness) * on;

    g.setColour (scaledAlpha (accent, brightness));
    g.strokePath (brackets, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The title sits in a gap cut into the top edge.
    const auto font = makeTypefaceFont (KnubTypefaces::get()->title, titleFontHeight, "Impact", juce::Font::bold);
    const auto title = juce::String (tileTitles[tile]);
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
