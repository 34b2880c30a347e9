#include "platform/RoamingFolder.h"

#include <cstdlib>

namespace qfn::platform
{
namespace
{
    /** The variable's value when it is an absolute path, else empty (unset, empty or relative). The
        XDG base-directory rules say a relative value must be ignored. */
    juce::String absolutePathFromEnvironment (const char* name)
    {
        const char* value = std::getenv (name);
        if (value == nullptr)
            return {};

        const auto path = juce::String::fromUTF8 (value);
        return juce::File::isAbsolutePath (path) ? path : juce::String();
    }
} // namespace

juce::File roamingAppDataFolder()
{
    if (const auto config = absolutePathFromEnvironment ("XDG_CONFIG_HOME"); config.isNotEmpty())
        return juce::File (config);

    if (const auto home = absolutePathFromEnvironment ("HOME"); home.isNotEmpty())
        return juce::File (home).getChildFile (".config");

    return {};
}
} // namespace qfn::platform
