// The corner grip that resizes the editor by a vertical drag, and its three strokes.

#include "ui/controls/CornerResizeGrip.h"
#include "ui/controls/KnubLnF.h"

#include "presets/ColourSchemeRegistry.h"

namespace qfn
{
namespace
{
constexpr juce::uint8 strokeAlpha = 140;
constexpr float strokeThickness = 1.2f;
constexpr int strokeCount = 3;
constexpr float cornerInset = 2.0f;    // the first stroke's distance from the corner
constexpr float strokeSpacing = 4.0f;  // between neighbouring strokes
} // namespace

CornerResizeGrip::CornerResizeGrip()
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

CornerResizeGrip::~CornerResizeGrip()
{
    getTargetHeight = nullptr;
    setTargetHeight = nullptr;
}

void CornerResizeGrip::mouseDown (const juce::MouseEvent& e)
{
    dragStartHeight = getTargetHeight != nullptr ? getTargetHeight() : 0;
    dragStartScreenY = e.getScreenPosition().y;
}

void CornerResizeGrip::mouseDrag (const juce::MouseEvent& e)
{
    if (setTargetHeight != nullptr)
        setTargetHeight (dragStartHeight + (e.getScreenPosition().y - dragStartScreenY));
}

void CornerResizeGrip::paint (juce::Graphics& g)
{
    const auto& s = KnubLnF::schemeFor (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (s.dim.withAlpha (strokeAlpha));

    for (int i = 0; i < strokeCount; ++i)
    {
        const auto d = strokeSpacing * (float) i + cornerInset;
        g.drawLine (w - d, h - cornerInset, w - cornerInset, h - d, strokeThickness);
    }
}
} // namespace qfn
