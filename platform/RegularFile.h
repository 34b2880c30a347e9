#pragma once

#include <juce_core/juce_core.h>

namespace qfn::platform
{
/** True when a regular file exists at the path (links are followed). A directory, FIFO, socket or
    device is not one. */
bool isRegularFile (const juce::File& path);

/** Reads a regular file whole into `bytes`, when it holds at most `maxBytes` bytes. False, with
    `bytes` empty, when the path is missing, is not a regular file, cannot be read or is larger.

    The file is opened without waiting (a FIFO that appeared in its place since a check cannot block
    the caller) and checked again after opening, and at most maxBytes + 1 bytes are read, so a file
    that grows while it is read cannot make this take more. */
bool readRegularFile (const juce::File& path, size_t maxBytes, juce::MemoryBlock& bytes);
} // namespace qfn::platform
