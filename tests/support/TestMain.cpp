#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/TestEnvironment.h"

int main (int argc, char** argv)
{
    // Settings, presets and themes go to a temporary folder, never to the user's own.
    qfn::test::TestEnvironment environment;
    // The parameter trees start timers and async updates: they need a message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
