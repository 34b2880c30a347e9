#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qfn
{
/** One screen area under the glass, in the glass's own logical coordinates; `radius` is the length
    of the cut corners. Equal when x, y, width and height are exactly equal and the radii
    approximately so. */
struct GlassPane
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, radius = 0.0f;

    bool operator== (const GlassPane& other) const noexcept;
    bool operator!= (const GlassPane& other) const noexcept { return ! (*this == other); }
};

/** A transparent layer over the editor's display screens that makes them look like glass: a faint
    diagonal reflection, a bright top edge, lit pane outlines and darkened edges. Everything is
    rendered once into an image (1 to 2 image pixels per logical unit, in half steps, matched to the
    display) and drawn scaled; a setter that changes anything drops the image. Whether it shows at
    all is the scheme's choice (ColourScheme::glass: the sheen on dark schemes, nothing on light
    ones). Ignores the mouse. Message thread only. */
class ScreenGlass : public juce::Component
{
public:
    ScreenGlass();
    ~ScreenGlass() override;

    /** The panes to outline; an equal list keeps the cached image. */
    void setPanes (const std::vector<GlassPane>& newPanes);

    const std::vector<GlassPane>& getPanes() const noexcept { return panes; }

    /** The cached rendering (null until painted, and after every effective setter). */
    const juce::Image& getSheenImage() const noexcept { return sheenImage; }
    float getImageScale() const noexcept { return imageScale; }

    /** Image pixels per logical unit for a display's physical pixel scale f: nearest (2 f) / 2,
        clamped to 1..2. */
    static float imageScaleFor (float physicalScale) noexcept;

    /** Colours and the glass's look come from the look-and-feel's scheme (none outside the
        editor's, or a scheme whose glass is GlassLook::none: nothing drawn); a change of scheme
        drops the cached image. */
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    void dropImage();
    void renderSheen (juce::Graphics& g, float w, float h, const ColourScheme&) const;
    static void drawEdgeFades (juce::Graphics& g, float w, float h, float strength);

    std::vector<GlassPane> panes;
    const ColourScheme* imageScheme = nullptr; // the scheme the cached image shows
    float imageScale = 1.0f;
    juce::Image sheenImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenGlass)
};
} // namespace qfn
