#pragma once

#include <juce_core/juce_core.h>

namespace qfn::platform
{
/** The entries of `folder` (files and folders; not what is inside its subfolders) whose name ends
    in `extension` in any letter case, so that "Kick.XML" written by another program counts as well
    as "Kick.xml". Ordered by file name, so that the order does not depend on the file system. Empty
    when `folder` is not a folder. */
juce::Array<juce::File> entriesWithExtension (const juce::File& folder, const juce::String& extension);

/** The entry called `fileName` directly inside `folder`. The name is one path component, taken as
    it is: unlike the framework's child-file lookup, a leading "~" does not mean the home folder.
    The caller makes sure that `fileName` holds no separator and is not "." or "..". */
juce::File childFileNamed (const juce::File& folder, const juce::String& fileName);
} // namespace qfn::platform
