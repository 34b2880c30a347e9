#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn::test
{
/** A mouse event at `position` (the component's own coordinates) with `mods` held, for calling a
    control's mouse handlers directly. The mouse source is the desktop's main one, so tests that use
    it need a display (see Display.h). */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                      int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, numberOfClicks, false };
}

/** Modifier sets that mouse tests use: left button alone, or with shift, or with ctrl; the right
    button. */
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys leftWithCtrl { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
} // namespace qfn::test
