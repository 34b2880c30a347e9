// A preset file in the Presets folder, read as a processor reads it: the library rescans the folder
// and the preset is applied. Every value that reaches a parameter must be finite and in range.

#include "FuzzEnvironment.h"

#include "presets/PresetManager.h"
#include "processor/GainAudioProcessor.h"

#include <cmath>
#include <cstdlib>

using qfn::PresetManager;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer calls it per input

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& environment = qfn::fuzz::FuzzEnvironment::get();
    static auto& processor = *new GainAudioProcessor(); // seeds the factory presets once; kept to the end

    const auto file = PresetManager::presetsDirectory().getChildFile ("Fuzzed.xml");
    environment.writeFile (file, data, size);

    auto& presets = *processor.presetManager;
    presets.rescanPresets();
    if (presets.selectPresetByName ("Fuzzed"))
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                std::abort();
        }
    return 0;
}
