// Painting: the editor's own paint is its background; every control is a child.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "ui/editor/EditorCommon.h"

void GainAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (editorScale));
    framePacer.countPaint();

    background.paint (g, lookAndFeel.getColourScheme(), qfn::editor::clockSeconds());
}
