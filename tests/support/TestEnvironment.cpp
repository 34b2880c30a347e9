/*
 * Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for as long as an instance lives. On
 * destruction it deletes that folder and restores each variable, or unsets it if it was absent.
 * The static root and clearConfigFolder read the path from a function-local static that only the
 * constructor sets.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qfn::test
{
namespace
{
    std::string& rootPath()
    {
        static std::string path;
        return path;
    }

    std::string configPath() { return rootPath() + "/config"; }
}

TestEnvironment::TestEnvironment()
{
    if (const char* home = std::getenv ("HOME")) { hadHome = true; previousHome = home; }
    if (const char* config = std::getenv ("XDG_CONFIG_HOME")) { hadConfig = true; previousConfig = config; }

    std::string pattern = (std::filesystem::temp_directory_path() / "knub-tests-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place with unique characters and creates the folder.
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort(); // a test run that cannot isolate itself must not touch the real folders
    rootPath() = pattern;
    std::filesystem::create_directories (configPath());
    setenv ("HOME", rootPath().c_str(), 1);
    setenv ("XDG_CONFIG_HOME", configPath().c_str(), 1);
}

TestEnvironment::~TestEnvironment()
{
    std::error_code ignored;
    std::filesystem::remove_all (rootPath(), ignored);
    if (hadHome) setenv ("HOME", previousHome.c_str(), 1); else unsetenv ("HOME");
    if (hadConfig) setenv ("XDG_CONFIG_HOME", previousConfig.c_str(), 1); else unsetenv ("XDG_CONFIG_HOME");
}

const std::string& TestEnvironment::root() { return rootPath(); }

void TestEnvironment::clearConfigFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (configPath(), ignored);
    // Recreated empty, so code that writes to the configuration folder still finds it there.
    std::filesystem::create_directories (configPath(), ignored);
}
} // namespace qfn::test
