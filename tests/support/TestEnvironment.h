#pragma once

#include <string>

namespace qfn::test
{
/** Points XDG_CONFIG_HOME and HOME at a fresh temporary folder for the life of the test program,
    so that nothing a test does reaches the user's real settings, presets or themes. */
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    /** The temporary folder that stands in for the user's home and configuration folders. */
    static const std::string& root();

    /** Empties the configuration folder: the next settings store or preset library starts fresh. */
    static void clearConfigFolder();

private:
    std::string previousHome, previousConfig;
    bool hadHome = false, hadConfig = false;
};
} // namespace qfn::test
