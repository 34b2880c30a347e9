/*
 * Checks that a default-constructed GainAudioProcessor reports its name as KNUB.
 */
#include <gtest/gtest.h>
#include "processor/GainAudioProcessor.h"

TEST (ProcessorFrame, ReportsItsName)
{
    GainAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "KNUB");
}
