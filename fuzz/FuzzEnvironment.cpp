#include "FuzzEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qfn::fuzz
{
namespace
{
    std::string makeRoot()
    {
        char pattern[] = "/tmp/knub-fuzz-XXXXXX";
        if (::mkdtemp (pattern) == nullptr)
            std::abort();
        const std::string root = pattern;
        ::setenv ("HOME", root.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        return root;
    }
} // namespace

FuzzEnvironment::FuzzEnvironment() : root (makeRoot()) {}

FuzzEnvironment& FuzzEnvironment::get()
{
    // Never destroyed: the framework's own shutdown lists are static objects too, and at exit they
    // may be gone before this would shut the framework down.
    static auto* environment = new FuzzEnvironment();
    return *environment;
}

juce::File FuzzEnvironment::configFolder() const
{
    return juce::File (juce::String (root)).getChildFile ("config");
}

void FuzzEnvironment::writeFile (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::abort();
    }
}
} // namespace qfn::fuzz
