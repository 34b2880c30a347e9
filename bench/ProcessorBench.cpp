#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "processor/GainAudioProcessor.h"
#include "support/EndToEndSettings.h"
#include "support/Signals.h"
#include "support/TestEnvironment.h"

#include <memory>
#include <string>

namespace
{
constexpr double benchRate = 48000.0;

// 100 % = one core fully busy keeping up with audio at fs.
void setRealTimePercent (benchmark::State& state, int samplesPerIteration, double fs)
{
    const auto audioSeconds = (double) state.iterations() * samplesPerIteration / fs;
    // kIsRate divides by the CPU seconds spent, and kInvert flips the ratio: 100 * cpu / audio.
    state.counters["rt_pct"] = benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Settings>
void apply (GainAudioProcessor& processor, const Settings& settings)
{
    for (const auto& s : settings)
        processor.parameters.getParameter (s.id)->setValueNotifyingHost (s.value);
}

/** The four macros at 0 and SHIFT at its centre; everything else as the "Default" preset has it. */
constexpr qfn::test::NormalisedSetting macrosAtZeroSettings[] {
    { "knub", 0.0f }, { "buzz", 0.0f }, { "wd_wide", 0.0f }, { "disp", 0.0f }, { "shift", 64.0f / 127.0f }, { "dry_wet", 0.0f },
};

enum class Setup
{
    defaultPreset,
    everyStageOn,
    macrosAtZero
};

/** processBlock on one block of noise per iteration, after two seconds of warm-up, so that fades
    have settled and the chains are awake or asleep as they will stay. */
void processBlockCost (benchmark::State& state, Setup setup, int order, int blockSize)
{
    auto processor = std::make_unique<GainAudioProcessor>();
    if (setup == Setup::everyStageOn)
        apply (*processor, qfn::test::everyStageOnSettings);
    else if (setup == Setup::macrosAtZero)
        apply (*processor, macrosAtZeroSettings);
    processor->setOversamplingOrder (order);
    processor->setRateAndBufferSizeDetails (benchRate, blockSize);
    processor->prepareToPlay (benchRate, blockSize);

    // A second of noise played in a loop: fresh input every block without generating it in the loop.
    const auto source = qfn::test::noise ((int) benchRate / blockSize * blockSize, 2, 1, 0.5f);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    auto nextBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);
        position = (position + blockSize) % source.getNumSamples();
    };

    for (int warmUp = 0; warmUp < (int) (2.0 * benchRate) / blockSize; ++warmUp)
    {
        nextBlock();
        processor->processBlock (block, midi);
    }

    for (auto _ : state)
    {
        nextBlock();
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    setRealTimePercent (state, blockSize, benchRate);
}

/** Registers ProcessBlock/<setup>/os<order>/<block size> for 512- and 64-sample blocks. */
void registerProcessBlockCases()
{
    struct Case { const char* name; Setup setup; int order; };
    const Case cases[] {
        { "DefaultPreset", Setup::defaultPreset, 0 },
        { "EveryStageOn", Setup::everyStageOn, 0 },
        { "EveryStageOn", Setup::everyStageOn, 1 },
        { "EveryStageOn", Setup::everyStageOn, 2 },
        { "EveryStageOn", Setup::everyStageOn, 4 },
        { "MacrosAtZero", Setup::macrosAtZero, 0 },
    };
    for (const auto blockSize : { 512, 64 })
        for (const auto& c : cases)
        {
            const auto name = "ProcessBlock/" + std::string (c.name) + "/os" + std::to_string (c.order) + "/" + std::to_string (blockSize);
            benchmark::RegisterBenchmark (name.c_str(), processBlockCost, c.setup, c.order, blockSize)->Unit (benchmark::kMicrosecond);
        }
}

/** A new instance: both parameter trees, every module, the preset library scan and the "Default"
    preset applied. */
void ConstructProcessor (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<GainAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (ConstructProcessor)->Unit (benchmark::kMillisecond);

/** Applying a factory preset to a prepared instance, alternating between two so each load changes
    the parameters. */
void LoadPreset (benchmark::State& state)
{
    GainAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (benchRate, 512);
    processor.prepareToPlay (benchRate, 512);
    bool plasma = false;
    for (auto _ : state)
    {
        plasma = ! plasma;
        processor.presetManager->selectPresetByName (plasma ? "Plasma Cannon" : "Crispy Lungs");
    }
}
BENCHMARK (LoadPreset)->Unit (benchmark::kMicrosecond);

/** Restoring a saved state into a prepared instance, alternating between two states. The
    oversampling order is the same in both, so no restore re-prepares. */
void RestoreState (benchmark::State& state)
{
    GainAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (benchRate, 512);
    processor.prepareToPlay (benchRate, 512);

    juce::MemoryBlock defaultState, everyStageOnState;
    processor.getStateInformation (defaultState);
    apply (processor, qfn::test::everyStageOnSettings);
    processor.getStateInformation (everyStageOnState);

    bool everyStage = false;
    for (auto _ : state)
    {
        everyStage = ! everyStage;
        const auto& block = everyStage ? everyStageOnState : defaultState;
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
}
BENCHMARK (RestoreState)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // Constructing a processor seeds the preset library: keep it out of the user's own folders.
    qfn::test::TestEnvironment environment;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    registerProcessBlockCases();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
