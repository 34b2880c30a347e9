#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn::test
{
/** Modifier sets that mouse tests send through the peer: left button alone, or with shift, or with
    ctrl; the right button. */
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys leftWithCtrl { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
} // namespace qfn::test
