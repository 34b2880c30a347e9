/*
 * Runs every host test with HOME and XDG_CONFIG_HOME pointed at a fresh temporary folder, so the
 * settings and presets the plug-in writes never touch the real configuration. The folder is
 * removed after the tests and JUCE's GUI support have finished, and the tests' result becomes the
 * exit code.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    // The plug-in writes its settings and presets under the configuration folder: keep it temporary.
    std::string folder = (std::filesystem::temp_directory_path() / "knub-host-tests-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the string itself; if it fails, no test runs and the
    // exit code is 1.
    if (mkdtemp (folder.data()) == nullptr)
        return 1;
    setenv ("HOME", folder.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);

    int result = 0;
    {
        // Scoped so JUCE shuts down before the folder it may still use is deleted.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // Removal errors are ignored so that the exit code reflects only the tests.
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
    return result;
}
