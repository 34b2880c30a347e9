#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qfn
{
/** A blurred single-channel image of one path (blur radius 17), kept across frames. The image is
    rebuilt only when the path's whole-pixel bounds or the shadow offset change; the path's shape is
    not part of the key, so one cache serves one fixed shape. Drawing at whole-pixel positions blits
    the image without resampling. Message thread only; one owner. */
struct ShadowImageCache
{
    static constexpr int blurRadius = 17;

    juce::Image image;           // null until the first draw
    int x = 0, y = 0;            // top-left of the image in the caller's coordinates, before `position`
    int width = 0, height = 0;   // image size, px
    juce::Point<int> offset;     // shadow offset the image was made for
    int radius = 0;              // blur radius the image was made with

    /** Draws the blurred path in `colour`, moved by `offset` (part of the key) and then by
        `position` (not part of the key; may be fractional). Nothing when the padded image would be
        2 px or less on a side. */
    void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, juce::Point<int> offset,
                         juce::Point<float> position);
};
} // namespace qfn
