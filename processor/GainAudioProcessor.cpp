#include "processor/GainAudioProcessor.h"

GainAudioProcessor::GainAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

GainAudioProcessor::~GainAudioProcessor() = default;

const juce::String GainAudioProcessor::getName() const { return "KNUB"; }
void GainAudioProcessor::prepareToPlay (double, int) {}
void GainAudioProcessor::releaseResources() {}
void GainAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
double GainAudioProcessor::getTailLengthSeconds() const { return 0.5; }
bool GainAudioProcessor::acceptsMidi() const { return false; }
bool GainAudioProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* GainAudioProcessor::createEditor() { return new juce::GenericAudioProcessorEditor (*this); }
bool GainAudioProcessor::hasEditor() const { return true; }
int GainAudioProcessor::getNumPrograms() { return 1; }
int GainAudioProcessor::getCurrentProgram() { return 0; }
void GainAudioProcessor::setCurrentProgram (int) {}
const juce::String GainAudioProcessor::getProgramName (int) { return {}; }
void GainAudioProcessor::changeProgramName (int, const juce::String&) {}
void GainAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void GainAudioProcessor::setStateInformation (const void*, int) {}

bool GainAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
}

// The framework's wrappers create the processor through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainAudioProcessor();
}
