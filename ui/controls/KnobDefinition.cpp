// Making a knob from its row in a section's table: binding, texts, tooltip and behaviour.

#include "ui/controls/KnobDefinition.h"

namespace qfn
{
std::unique_ptr<KnubKnob> KnobDefinition::create (juce::AudioProcessorValueTreeState& parameters, ResetValue resetValue) const
{
    auto knob = std::make_unique<KnubKnob> (label, unit, tooltip);
    knob->attachToParameter (parameters, parameterId);
    knob->setComponentID (parameterId);
    knob->setBehaviour (behaviour);
    knob->defaultValueProvider = std::move (resetValue);

    if (text != nullptr)
        knob->textFromValue = [show = text, &parameters] (double value) { return show (value, parameters); };
    if (parse != nullptr)
        knob->valueFromText = [read = parse, &parameters] (const juce::String& typed) { return read (typed, parameters); };

    knob->updateTooltip();
    return knob;
}
} // namespace qfn
