// A "ui.settings" file, read as every processor and editor reads it at start-up. Whatever loads
// must be written back in a form that reads back to the same values; a file that cannot be read
// must be kept, byte for byte.

#include "FuzzEnvironment.h"

#include "presets/OutsideXml.h"
#include "processor/KnubPrefs.h"

#include <cstdlib>

using qfn::KnubPrefs;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer calls it per input

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& environment = qfn::fuzz::FuzzEnvironment::get();
    const auto file = KnubPrefs::settingsFile();
    const auto aside = file.getSiblingFile ("ui.settings.bad");
    aside.deleteFile();
    environment.writeFile (file, data, size);

    {
        const auto prefs = KnubPrefs::get();
        auto& settings = *prefs->file;

        // What the processor and the editor read.
        (void) settings.getValue (qfn::settingsKeys::themeName);
        (void) settings.getIntValue (qfn::settingsKeys::legacyThemeIndex, 0);
        (void) settings.getBoolValue (qfn::settingsKeys::vfxEnabled, true);
        (void) settings.getIntValue (qfn::settingsKeys::vfxHz, 0);
        (void) settings.getValue (qfn::settingsKeys::defaultPreset);
        (void) qfn::OutsideXml::finiteNumber (settings.getValue (qfn::settingsKeys::editorScale));
        (void) qfn::OutsideXml::parse (settings.getValue (qfn::settingsKeys::legacyDefaultState));

        // Everything loaded is written as text that reads back to the same values (text too large
        // for the reader is never written: the store keeps the file it has).
        const auto& loaded = settings.getAllProperties();
        const auto copy = file.getSiblingFile ("copy.settings");
        const auto text = qfn::SettingsFile::createText (loaded);
        if (text.size() <= qfn::OutsideXml::maxBytes)
        {
            if (! copy.replaceWithData (text.data(), text.size()))
                std::abort();
            const auto reread = qfn::SettingsFile::readFile (copy);
            if (! reread.has_value() || (int) reread->size() != loaded.size())
                std::abort();
            for (const auto& [key, value] : *reread)
                if (loaded.getValue (key, value + "x") != value)
                    std::abort();
        }

        if (aside.existsAsFile())
        {
            juce::MemoryBlock kept;
            if (! aside.loadFileAsData (kept) || kept != juce::MemoryBlock (data, size))
                std::abort();
        }
    }
    file.deleteFile();
    return 0;
}
