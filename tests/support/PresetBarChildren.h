#pragma once

#include "support/ChildById.h"
#include "ui/controls/PresetBrowser.h"

namespace qfn::test
{
/** The preset bar's button with component ID `id` ("shuffleButton", "previousButton",
    "nextButton" or "saveButton"). */
inline IconButton& barButton (const PresetBrowser& bar, const juce::String& id) { return childOf<IconButton> (bar, id); }

/** The preset bar's name pill. */
inline PresetPill& pillOf (const PresetBrowser& bar) { return childOf<PresetPill> (bar, "pill"); }
} // namespace qfn::test
