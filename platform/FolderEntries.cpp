#include "platform/FolderEntries.h"

#include <algorithm>

namespace qfn::platform
{
juce::Array<juce::File> entriesWithExtension (const juce::File& folder, const juce::String& extension)
{
    juce::Array<juce::File> found;
    if (! folder.isDirectory())
        return found;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (file.getFileName().endsWithIgnoreCase (extension))
            found.add (file);

    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return found;
}

juce::File childFileNamed (const juce::File& folder, const juce::String& fileName)
{
    // An absolute path is taken as it is; the framework expands "~" only at the very start.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}
} // namespace qfn::platform
