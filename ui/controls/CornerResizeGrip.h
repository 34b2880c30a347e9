#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfn
{
/** The handle in the editor's bottom-right corner: three diagonal strokes. A vertical drag reports
    the start height plus the pointer's vertical travel in screen coordinates (stable while the
    window resizes under the pointer); horizontal travel is ignored. The owner clamps the result.
    Message thread only. */
class CornerResizeGrip : public juce::Component
{
public:
    CornerResizeGrip();
    ~CornerResizeGrip() override;

    std::function<int()> getTargetHeight;      // the height a drag starts from; empty: 0
    std::function<void (int)> setTargetHeight; // receives each dragged height; empty: drags do nothing

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int dragStartHeight = 0;
    int dragStartScreenY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CornerResizeGrip)
};
} // namespace qfn
