/*
 * Checks whether anything exists at a path by asking stat, which follows links, and treats the
 * empty path as existing nowhere.
 */
#include "platform/PathAttributes.h"

#include <sys/stat.h>

namespace qfn::platform
{
bool pathExists (const juce::File& path)
{
    const auto fullPath = path.getFullPathName();
    if (fullPath.isEmpty())
        return false;

    struct stat info {};
    return ::stat (fullPath.toRawUTF8(), &info) == 0;
}
} // namespace qfn::platform
