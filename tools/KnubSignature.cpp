// Writes the sound-signature table that the render tests hold the effect to:
//     KnubSignature tests/render/SoundSignature.csv
// Run it only when a change is meant to change the sound, and commit the table with that change.

#include "render/SoundSignature.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: KnubSignature <table.csv>\n";
        return 2;
    }

    // The processor seeds and reads its preset library and settings: keep them off the user's own.
    qfn::test::TestEnvironment environment;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto table = qfn::test::SoundSignature::renderTable();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! file.replaceWithText (table, false, false, "\n"))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}
