// The state a host hands back to setStateInformation: the fuzzed bytes are the text of a block in
// the framework's XML-in-binary layout. Every restored value must be finite and in range.

#include "FuzzEnvironment.h"

#include "processor/GainAudioProcessor.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    qfn::fuzz::FuzzEnvironment::get();
    static auto& processor = *new GainAudioProcessor(); // kept to the end, like the framework

    juce::MemoryOutputStream block;
    block.write ("VC2!", 4);
    block.writeInt ((int) size);
    block.write (data, size);
    block.writeByte (0);
    processor.setStateInformation (block.getData(), (int) block.getDataSize());

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            std::abort();
    }
    return 0;
}
