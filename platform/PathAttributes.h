#pragma once

#include <juce_core/juce_core.h>

namespace qfn::platform
{
/** True when a file, a folder or anything else exists at the path (links are followed). The empty
    path exists nowhere. */
bool pathExists (const juce::File& path);
} // namespace qfn::platform
