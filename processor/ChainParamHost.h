#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qfn
{
/** A processor that is never played: it exists only to own the parameter objects of the hidden tree
    "ChainParams", because a framework parameter tree must register its parameters with a processor.
    It has no buses, is never prepared, never handed to a host or a player, and its host
    notifications reach no one. */
class ChainParamHost : public juce::AudioProcessor
{
public:
    ChainParamHost();

    const juce::String getName() const override;
    void prepareToPlay (double, int) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainParamHost)
};

/** The hidden tree's layout in its fixed order: the five "disp_" parameters that no stage reads, the
    knub, buzz and wide chains' sets, the dispersers' shared "dispz_" set, then the outer multiband
    ("outer_mbd."), outer EQ ("outer_eq.") and buzz EQ ("buzz_eq.") sets. Pure. */
juce::AudioProcessorValueTreeState::ParameterLayout createChainParameterLayout();
} // namespace qfn
