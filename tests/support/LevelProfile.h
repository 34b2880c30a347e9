#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qfn::test
{
/** A compact profile of a render, for pinning a module's sound to figures taken from an earlier
    build: per channel, the RMS in dB of `segments` equal consecutive stretches of the buffer (the
    last one takes the remainder), then the peak of all channels in dB. Silence reads -200 dB. */
std::vector<double> levelProfile (const juce::AudioBuffer<float>& buffer, int segments);

/** Checks every figure of `actual` within toleranceDb of `expected`. On failure the message holds
    `actual` written as a C++ initialiser list, ready to paste as the new reference. */
void expectProfileNear (const std::vector<double>& actual, const std::vector<double>& expected, double toleranceDb,
                        const juce::String& what);
} // namespace qfn::test
