// The saved state of a processor: what a host stores for an instance, read back and migrated.

#pragma once

#include "processor/EditorSettings.h"
#include "processor/ShiftStash.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qfn
{
/** Writes and reads the state block of one processor: every saved user parameter, the editor's
    settings, the oversampling order and the SHIFT stash, as the framework's XML-in-binary form of an
    element "KnubState" with one attribute per value.

    A block comes from outside (a project file), so reading trusts nothing: a block with a wrong
    header or root is ignored as a whole, a value that is not a finite number counts as absent and
    keeps the current value, and numbers are limited to their ranges. Blocks from older releases
    migrate: without the shelf gains the input and output shelves get their former -6 dB, and a
    colour scheme saved by index is looked up by that index.

    write() may run on a host thread while blocks are processed: every value is one relaxed atomic
    read. restore() writes the parameters and settings; the caller brackets it as a load. */
class SavedState
{
public:
    /** Refers to the processor's parts, which must outlive it. setOversamplingOrder applies a
        restored order (it may re-prepare the processor). */
    SavedState (juce::AudioProcessorValueTreeState& parameters, EditorSettings& editorSettings, ShiftStash& shiftStash,
                const std::atomic<int>& oversamplingOrder, std::function<void (int)> setOversamplingOrder);

    /** Replaces the block's content by the current state. */
    void write (juce::MemoryBlock& destData) const;

    /** Applies a block; false (and nothing changed) when the block is not a readable state. */
    bool restore (const void* data, int sizeInBytes);

    /** The element of a state block: the framework's XML-in-binary form (magic, length, UTF-8 text,
        zero byte). Null when the header is wrong, the text is longer than outside documents may be,
        is refused by the outside-XML reader, or the root is not "KnubState" (any letter case). Only
        bytes inside the block are read; the text ends at its first zero byte, as the framework's
        reader has it. */
    static std::unique_ptr<juce::XmlElement> readStateElement (const void* data, int sizeInBytes);

private:
    void applyState (const juce::XmlElement& state);

    juce::AudioProcessorValueTreeState& parameters;
    EditorSettings& editorSettings;
    ShiftStash& shiftStash;
    const std::atomic<int>& oversamplingOrder;
    std::function<void (int)> setOversamplingOrder;

    JUCE_DECLARE_NON_COPYABLE (SavedState)
};
} // namespace qfn
