// The editor's background: base colour and glow, film grain, the header band, the wells and the soft-clip label.

#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** Paints what lies behind every child of the editor in its 700 x 358 design units: the base colour
    with a squashed radial glow, a seeded film grain, the header band and its rule, the three wells
    (display, input and output meter) and the "SOFT CLIP" label beside its badge.

    It keeps the whole picture as one image per device size and scheme, and the grain as one image
    per device size and grain colour, so a frame usually costs one image draw. For a while after the
    window was resized it paints directly instead, which builds no picture for every step of a
    drag. Times are seconds on the caller's monotonic clock. Message thread only. */
class EditorBackground
{
public:
    static constexpr float width = 700.0f;  // design units
    static constexpr float height = 358.0f;
    static constexpr double directAfterResizeSeconds = 0.25; // paints this soon after a resize build no picture

    /** The window was resized at `nowSeconds`. */
    void noteResize (double nowSeconds) noexcept { lastResizeSeconds = nowSeconds; }

    /** Paints into `g`, already scaled to design units, at `nowSeconds`: directly when that is less
        than directAfterResizeSeconds after the last resize, else from the cached picture, rebuilt
        when the device size or the scheme changed. */
    void paint (juce::Graphics& g, const ColourScheme& scheme, double nowSeconds);

    /** The cached picture (device pixels) and the scheme it shows; invalid and null before the
        first cached paint. */
    const juce::Image& getPicture() const noexcept { return picture; }
    const ColourScheme* getPictureScheme() const noexcept { return pictureScheme; }

    /** The grain image (three samples per device pixel each way) and its colour. */
    const juce::Image& getGrain() const noexcept { return grainImage; }
    juce::Colour getGrainColour() const noexcept { return grainColour; }

private:
    void drawBase (juce::Graphics&, const ColourScheme&, float physicalScale);
    void drawWells (juce::Graphics&, const ColourScheme&);
    void drawSoftClipLabel (juce::Graphics&, const ColourScheme&);

    juce::Image picture;
    const ColourScheme* pictureScheme = nullptr;
    juce::Image grainImage;
    juce::Colour grainColour;
    double lastResizeSeconds = 0.0;
};
} // namespace qfn
