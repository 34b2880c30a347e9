// Painting: the editor's own paint is its background; every control is a child.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "ui/editor/EditorCommon.h"

void GainAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (editorScale));
    framePacer.countPaint();

    // Right after a resize it is drawn directly rather than rebuilt as an image for every frame of
    // a drag.
    const auto resizing = qfn::editor::clockSeconds() - lastResizeTime < backgroundCacheHoldOff;
    background.paint (g, lookAndFeel.getColourScheme(), resizing);
}
