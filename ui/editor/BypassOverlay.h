// The bypass overlay: the vignette over the whole window, the blinking "BYPASSED" label and the flying logo.

#pragma once

#include "ui/controls/BrandBadge.h"
#include "ui/editor/BypassAnimation.h"
#include "ui/editor/MacroHeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace qfn
{
/** Covers the whole editor, on top of every other child, and shows what the bypass animation says:
    while its fade is above 0 the background colour darkens everything but a soft capsule around the
    brand badge, "BYPASSED" blinks under the maker name, and the knob's logo flies about the window,
    tinted anew at each bounce. It ignores the mouse and paints nothing while not bypassed.

    It covers its parent from the parent's top-left, in physical pixels (no transform). Its parent
    places it with setPlacement(): the design-unit scale for the label and the logo, and where the
    badge and the header's bottom edge are. The animation, the badge (for where its name is drawn
    inside it) and the macro heat (for the logo's angle) are read only and must outlive the
    overlay. Colours come from the look-and-feel's active scheme. Message thread only. */
class BypassOverlay : public juce::Component
{
public:
    BypassOverlay (const BypassAnimation&, const BrandBadge&, const MacroHeat&);
    ~BypassOverlay() override;

    /** What the overlay draws around, as its parent lays it out, in the parent's design units (the
        overlay covers the parent from its top-left, so they are the overlay's design units too). */
    struct Placement
    {
        float scale = 1.0f;          // physical pixels per design unit
        juce::Rectangle<int> badge;  // the brand badge's bounds
        float headerBottom = 0.0f;   // the header bar's bottom edge
    };

    void setPlacement (const Placement&);

    /** Where the "BYPASSED" label goes, in design units: a band 8 units high under the maker name,
        centred between its baseline and the header's bottom edge. */
    juce::Rectangle<float> getLabelBounds() const;

    /** The vignette as last built (invalid before the first bypassed paint), physical pixels at a
        quarter of the resolution. */
    const juce::Image& getVignette() const noexcept { return vignette; }

    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    /** The vignette's cache key: overlay size and the brand badge's bounds in the overlay, physical
        pixels. */
    struct VignetteKey
    {
        int width = 0, height = 0;
        juce::Rectangle<int> badge;
        bool operator== (const VignetteKey& o) const noexcept { return width == o.width && height == o.height && badge == o.badge; }
        bool operator!= (const VignetteKey& o) const noexcept { return ! (*this == o); }
    };

    void rebuildVignette (const VignetteKey&);
    void rebuildLogos();
    void paintFlyingLogo (juce::Graphics&, float fade);

    const BypassAnimation& bypass;
    const BrandBadge& badge;
    const MacroHeat& heat;
    Placement placement;
    juce::Image vignette;
    VignetteKey vignetteKey;
    std::array<std::unique_ptr<juce::Drawable>, 4> logoVariants; // text, primary, secondary, fxAccent

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassOverlay)
};
} // namespace qfn
