#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qfn::test
{
/** A real parameter tree for testing modules on their own: an idle processor that owns a tree built
    from whatever layout functions the test adds, and a setter that writes plain values the way the
    recipes and the macro mapping do. */
class ModuleHarness
{
public:
    using LayoutFunction = std::function<void (juce::AudioProcessorValueTreeState::ParameterLayout&)>;

    explicit ModuleHarness (const LayoutFunction& addParameters);
    ~ModuleHarness();

    juce::AudioProcessorValueTreeState& getState() noexcept { return *state; }

    /** Sets a parameter in plain units (converted with its own range). Returns false when absent. */
    bool set (const juce::String& id, float plainValue);

    /** The parameter's current plain value (NaN when absent). */
    float get (const juce::String& id) const;

private:
    struct IdleProcessor;
    std::unique_ptr<IdleProcessor> processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
};

/** The plug-in's whole parameter layout, for a harness that drives the processor's own parameters. */
void addProcessorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
} // namespace qfn::test
