#pragma once

#include "ui/controls/KnubLnF.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn::test
{
/** Gives a control tested outside the editor the editor's look-and-feel showing one scheme (null:
    registry entry 0), the way the editor's look-and-feel reaches its children; the control goes back
    to the default look-and-feel (no scheme) with this object. Declare it after the control. */
class SchemeLookAndFeel
{
public:
    explicit SchemeLookAndFeel (juce::Component& componentToColour, const ColourScheme* scheme = nullptr)
        : component (componentToColour)
    {
        lookAndFeel.setScheme (scheme);
        component.setLookAndFeel (&lookAndFeel);
    }

    ~SchemeLookAndFeel() { component.setLookAndFeel (nullptr); }

    /** Shows `scheme` and tells the control, as the editor's theme change does. */
    void set (const ColourScheme* scheme)
    {
        lookAndFeel.setScheme (scheme);
        component.sendLookAndFeelChange();
    }

    /** Back to the default look-and-feel: no scheme. */
    void detach() { component.setLookAndFeel (nullptr); }

private:
    juce::Component& component;
    KnubLnF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (SchemeLookAndFeel)
};
} // namespace qfn::test
