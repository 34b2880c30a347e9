#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qfn
{
/** The maker's mark and name in the editor header. A left click runs `onClick` (the editor toggles
    bypass); a right click opens the maker's web site. Mark and name are drawn at 0.72 opacity, at
    full opacity while hovered or bypassed. The badge has no timer: it repaints on hover changes,
    and its owner repaints it when the bypass state changes; a scheme change reaches it through the
    look-and-feel. Message thread only. */
class BrandBadge : public juce::Component,
                   public juce::TooltipClient
{
public:
    /** The maker's web site: the only address the badge ever opens. */
    static constexpr const char* makerWebsite = "https://quillfern.example";

    /** Where paint puts the maker name, in badge coordinates; `top` is always 0. */
    struct WordmarkLayout
    {
        float x = 0.0f, top = 0.0f, width = 0.0f, baseline = 0.0f;
    };

    BrandBadge();
    ~BrandBadge() override;

    std::function<void()> onClick;     // run by a left-button release inside the badge
    std::function<bool()> isBypassed;  // asked by paint and getTooltip; empty counts as not bypassed

    /** The mark in use; null when the artwork could not be parsed (only the name is drawn then). */
    const juce::Drawable* getMark() const noexcept { return mark.get(); }

    bool isHovered() const noexcept { return hovered; }

    WordmarkLayout wordmarkLayout() const;

    juce::String getTooltip() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    /** Opens makerWebsite in the default browser (the launch result is ignored). */
    virtual void openMakerWebsite();

    /** The mark follows the look-and-feel's scheme. */
    void lookAndFeelChanged() override;

private:
    /** Rebuilds the mark in the scheme's text colour. */
    void refreshMark();
    const ColourScheme& activeScheme() const;
    bool bypassed() const;
    juce::Font wordmarkFont() const;

    std::unique_ptr<juce::Drawable> mark;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandBadge)
};
} // namespace qfn
