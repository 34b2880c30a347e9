#include <gtest/gtest.h>

#include "presets/PresetManager.h"
#include "support/EndToEndSettings.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <string>

using qfn::PresetManager;

namespace
{
/** Largest sample allowed at the output: +12 dBFS for inputs that peak at 0.5 (noise) and 0.9
    (drums). The loudest preset stays near +8 dBFS with soft clip off; a stage that runs away goes
    far past this long before it reaches infinity. */
constexpr float sanePeak = 4.0f;

/** Quietest RMS allowed over the render's second half, in dBFS: every preset passes its input on
    at a useful level; a stage that went silent would fall far below. */
constexpr double audibleRmsDb = -40.0;

struct PresetRenderCase
{
    const char* preset;
    double sampleRate;
};

void PrintTo (const PresetRenderCase& c, std::ostream* out)
{
    *out << c.preset << " at " << c.sampleRate << " Hz";
}

class FactoryPresetRender : public ::testing::TestWithParam<PresetRenderCase>
{
};

std::string presetCaseName (const ::testing::TestParamInfo<PresetRenderCase>& info)
{
    auto name = juce::String (info.param.preset).removeCharacters (" ") + "_" + juce::String ((int) info.param.sampleRate) + "Hz";
    return name.toStdString();
}

std::vector<PresetRenderCase> everyPresetAtEveryRate()
{
    std::vector<PresetRenderCase> cases;
    for (const auto& preset : PresetManager::factoryPresetNames())
        for (const auto rate : qfn::test::renderSampleRates)
        {
            // The names live as long as the process: the factory list is a function-local static.
            cases.push_back ({ preset.toRawUTF8(), rate });
        }
    return cases;
}
} // namespace

// Soft clip is switched off for the render: tanh is memoryless and maps every finite sample into
// (-1, 1), so with it on the output is finite exactly when it is finite here. With it on, a stage
// that ran away to infinity would be flattened to a full-scale rail and pass unseen.
TEST_P (FactoryPresetRender, NoiseAndDrumsStayFiniteAndBoundedAtEveryBlockSize)
{
    const auto c = GetParam();
    qfn::test::ProcessorHarness harness;
    ASSERT_TRUE (harness.processor.presetManager->selectPresetByName (c.preset));
    ASSERT_EQ (harness.get ("softClip"), 1.0f) << "the factory presets keep soft clip on";
    harness.set ("softClip", 0.0f);

    const auto numSamples = (int) (qfn::test::renderSeconds * c.sampleRate);
    const auto half = numSamples / 2;
    const std::pair<const char*, juce::AudioBuffer<float>> inputs[] {
        { "noise", qfn::test::noise (numSamples, 2, 3, 0.5f) },
        { "drums", qfn::test::drums (c.sampleRate, numSamples) },
    };

    for (const auto& [signalName, input] : inputs)
        for (const auto blockSize : qfn::test::renderBlockSizes)
        {
            const auto where = juce::String (signalName) + ", block size " + juce::String (blockSize);
            SCOPED_TRACE (where);

            harness.prepare (c.sampleRate, qfn::test::renderPreparedBlockSize);
            auto buffer = input;
            harness.processInBlocks (buffer, blockSize);

            const auto finite = qfn::test::allFinite (buffer);
            const auto peak = finite ? qfn::test::peak (buffer) : 0.0f;
            EXPECT_TRUE (finite);
            EXPECT_LE (peak, sanePeak);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_GT (qfn::test::rmsDb (buffer, ch, half, numSamples - half), audibleRmsDb) << "channel " << ch;

            if (! finite || peak > sanePeak)
                qfn::test::writeArtifact (buffer, c.sampleRate,
                                          presetCaseName ({ c, 0 }) + "_" + signalName + "_" + std::to_string (blockSize));
        }
}

INSTANTIATE_TEST_SUITE_P (EveryPreset, FactoryPresetRender, ::testing::ValuesIn (everyPresetAtEveryRate()), presetCaseName);
