/*
 * Builds a standalone parameter tree for module tests. The constructor fills a layout through the
 * caller's function and hands it to a tree attached to a processor that does nothing. set and get
 * then reach parameters by ID. The tree must be destroyed before the processor it is attached to.
 */
#include "support/ModuleHarness.h"

#include "processor/ParameterLayout.h"

#include <limits>

using qfn::createParameterLayout;

namespace qfn::test
{
// It does nothing in any callback. It exists only as the owner the tree needs, with no editor, one
// program and no saved state.
struct ModuleHarness::IdleProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "ModuleHarness"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    // The using-declaration above keeps the base class's other processBlock overload visible
    // beside this override.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

ModuleHarness::ModuleHarness (const LayoutFunction& addParameters)
    : processor (std::make_unique<IdleProcessor>())
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addParameters (layout);
    // nullptr: the tree has no undo manager.
    state = std::make_unique<juce::AudioProcessorValueTreeState> (*processor, nullptr, "Test", std::move (layout));
}

ModuleHarness::~ModuleHarness()
{
    // The tree refers to the processor, so it is released first, whatever the declaration order.
    state.reset();
    processor.reset();
}

bool ModuleHarness::set (const juce::String& id, float plainValue)
{
    auto* parameter = state->getParameter (id);
    if (parameter == nullptr)
        return false;
    // convertTo0to1 maps the plain value through the parameter's own range. setValueNotifyingHost
    // then tells listeners, as a host edit would.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    return true;
}

float ModuleHarness::get (const juce::String& id) const
{
    // The raw value is in plain units. A missing ID gives NaN, so any comparison with it fails
    // rather than matching by chance.
    if (auto* value = state->getRawParameterValue (id))
        return value->load();
    return std::numeric_limits<float>::quiet_NaN();
}

void addProcessorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // Replaces anything already in the layout with the processor's full layout.
    layout = createParameterLayout();
}
} // namespace qfn::test
