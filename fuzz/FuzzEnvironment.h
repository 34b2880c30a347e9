#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qfn::fuzz
{
/** What every fuzz target needs before its first input: a temporary folder standing in for the
    user's home and configuration folders (so nothing reaches the real settings, presets or themes),
    and the framework's message system on this thread. Built on first use and kept to the end. */
class FuzzEnvironment
{
public:
    static FuzzEnvironment& get();

    /** The temporary folder's config folder: <root>/config. */
    juce::File configFolder() const;

    /** Writes the bytes to the file, replacing it (creating missing folders); aborts when it cannot,
        since the input would then never reach the code under test. */
    static void writeFile (const juce::File& file, const std::uint8_t* data, std::size_t size);

private:
    FuzzEnvironment();

    std::string root;
    juce::ScopedJuceInitialiser_GUI framework;
};
} // namespace qfn::fuzz
