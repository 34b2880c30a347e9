// The colour scheme made active on the processor, the look-and-feel and every child.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"

using qfn::colourSchemeAt;
using qfn::colourSchemeCount;

void GainAudioProcessorEditor::applyTheme (int index)
{
    const auto count = colourSchemeCount();
    const auto i = juce::jlimit (0, std::max (count - 1, 0), index);
    audioProcessor.colourSchemeIndex.store (std::max (i, 0));

    // Every child reads the scheme, its accents and artwork choices included, from the
    // look-and-feel when it paints, and rebuilds what it caches when told of the change.
    lookAndFeel.setScheme (&colourSchemeAt (i));

    sendLookAndFeelChange();
    repaint();
}
