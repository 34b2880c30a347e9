// Writing plain values into parameters with host notification, by ID or through a handle looked up once.

#include "processor/ParameterHandle.h"

namespace qfn
{
namespace
{
void setPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    // convertTo0to1 clamps to the range; the parameter snaps to its step when it stores the value.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}
} // namespace

void setParameterPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, float plainValue)
{
    if (auto* parameter = tree.getParameter (parameterId))
        setPlainValue (*parameter, plainValue);
}

ParameterHandle::ParameterHandle (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
    : parameter (tree.getParameter (parameterId)),
      rawValue (tree.getRawParameterValue (parameterId))
{
}

void ParameterHandle::setPlain (float plainValue) const
{
    if (parameter != nullptr)
        setPlainValue (*parameter, plainValue);
}

float ParameterHandle::getPlain (float fallback) const noexcept
{
    return rawValue != nullptr ? rawValue->load (std::memory_order_relaxed) : fallback;
}
} // namespace qfn
