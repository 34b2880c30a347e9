// Where each part of the editor sits, in its design units: one table for layout, painting and tests.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qfn::editor::layout
{
/* The design space is 700 units wide; the main view is 358 units high and the advanced panel adds
   325 below it. Each rectangle is { x, y, width, height } in those units; the editor scales all of
   them by one factor. */

// Header bar: the section places its own children (HeaderSection).
inline const juce::Rectangle<int> header { 0, 0, 700, 33 };

// Main view.
inline const juce::Rectangle<int> softClipBadge { 7, 39, 24, 24 };
inline const juce::Rectangle<int> display { 215, 33, 267, 324 };    // the macro display's well (it places its own knob)
inline const juce::Rectangle<int> inputWell { 167, 33, 48, 324 };   // the input meter's well
inline const juce::Rectangle<int> outputWell { 482, 33, 48, 324 };  // the output meter's well
inline const juce::Rectangle<int> inputMeter { 181, 52, 21, 228 };
inline const juce::Rectangle<int> outputMeter { 496, 52, 21, 228 };
inline const juce::Rectangle<int> inputReadout { 171, 281, 40, 14 };
inline const juce::Rectangle<int> outputReadout { 486, 281, 40, 14 };
inline const juce::Rectangle<int> advancedToggle { 291, 332, 116, 18 };

// Advanced panel.
inline const juce::Rectangle<int> advancedPanel { 0, 358, 700, 325 };
inline const juce::Rectangle<int> erosionPad { 6, 364, 158, 150 };
inline const juce::Rectangle<int> syncBadge { 327, 654, 46, 15 };
} // namespace qfn::editor::layout
