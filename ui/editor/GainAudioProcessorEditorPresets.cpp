// The editor's side of preset loads: the glides it runs and the preset bar's name after them.

#include "ui/editor/GainAudioProcessorEditor.h"

double GainAudioProcessorEditor::presetValueFor (const juce::String& parameterId, double fallback) const
{
    return presetGlide.presetValueFor (parameterId, fallback);
}

void GainAudioProcessorEditor::startPresetGlides()
{
    presetGlide.start();
    header->refreshPresetName();
    repaint();
}

void GainAudioProcessorEditor::stepParameterGlides()
{
    if (presetGlide.step())
        header->refreshPresetName();
}
