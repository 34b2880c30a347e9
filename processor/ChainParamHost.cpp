// The never-played processor that owns the hidden "ChainParams" parameters, and their layout in its fixed order.

#include "processor/ChainParamHost.h"

#include "chains/BuzzChain.h"
#include "chains/KnubChain.h"
#include "chains/WideChain.h"
#include "dsp/Disperser.h"
#include "dsp/EQEight.h"
#include "dsp/MultibandDynamics.h"

namespace qfn
{
// The empty BusesProperties gives the processor no input or output buses, so no audio can be
// routed through it.
ChainParamHost::ChainParamHost()
    : juce::AudioProcessor (BusesProperties())
{
}

const juce::String ChainParamHost::getName() const { return "KNUB chain params"; }

void ChainParamHost::prepareToPlay (double, int) {}

void ChainParamHost::releaseResources() {}

// Every playback callback here is empty, because the processor is never prepared or played; the
// using declaration in the header keeps the base class's other processBlock overload visible.
void ChainParamHost::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double ChainParamHost::getTailLengthSeconds() const { return 0.0; }

bool ChainParamHost::acceptsMidi() const { return false; }

bool ChainParamHost::producesMidi() const { return false; }

juce::AudioProcessorEditor* ChainParamHost::createEditor() { return nullptr; }

bool ChainParamHost::hasEditor() const { return false; }

// One program, index 0, with no name: the minimum the base class contract asks of a processor.
int ChainParamHost::getNumPrograms() { return 1; }

int ChainParamHost::getCurrentProgram() { return 0; }

void ChainParamHost::setCurrentProgram (int) {}

const juce::String ChainParamHost::getProgramName (int) { return {}; }

void ChainParamHost::changeProgramName (int, const juce::String&) {}

// Saving and loading state do nothing here, so no parameter value is stored or restored through
// this processor.
void ChainParamHost::getStateInformation (juce::MemoryBlock&) {}

void ChainParamHost::setStateInformation (const void*, int) {}

//==================================================================================================
namespace
{
// One float parameter: the four range fields go in order into a NormalisableRange of minimum,
// maximum, step interval and skew, and defaultValue must lie inside that range.
struct DispParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, step, skew, defaultValue;
};

// Held at their defaults: nothing reads or writes them.
constexpr DispParameter dispParameters[] {
    { "disp_q", "DISP Q", 0.3f, 40.0f, 0.01f, 0.5f, 16.0f },
    { "disp_env", "DISP ENV", 0.0f, 8.0f, 0.01f, 1.0f, 3.5f },
    { "disp_atk", "DISP ATTACK", 0.5f, 50.0f, 0.1f, 0.5f, 6.0f },
    { "disp_rel", "DISP RELEASE", 10.0f, 500.0f, 0.1f, 0.4f, 200.0f },
    { "disp_zap", "DISP ZAP", 0.0f, 40.0f, 1.0f, 1.0f, 20.0f },
};
} // namespace

// The result depends only on its fixed tables and calls, so each call builds the same parameters
// in the same order.
juce::AudioProcessorValueTreeState::ParameterLayout createChainParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A skew below 1, as for "disp_q" at 0.5, gives more of the control's travel to the low end of
    // the range.
    for (const auto& p : dispParameters)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { p.id, 1 }, p.name,
                                                                 juce::NormalisableRange<float> (p.minimum, p.maximum, p.step, p.skew),
                                                                 p.defaultValue));

    addKnubChainParameters (layout);
    addBuzzChainParameters (layout);
    addWideChainParameters (layout);
    // The prefixes keep the IDs of each set apart; "outer_eq." and "buzz_eq." matter most, since
    // one tree cannot hold two parameters with the same ID.
    qfn::dsp::addDisperserParameters (layout, "dispz_");
    qfn::dsp::addMultibandDynamicsParameters (layout, "outer_mbd.");
    qfn::dsp::addEQEightParameters (layout, "outer_eq.");
    qfn::dsp::addEQEightParameters (layout, "buzz_eq.");
    return layout;
}
} // namespace qfn
