// A colour-scheme file in the Themes folder, read as the first editor reads it. A scheme that is
// accepted must survive being picked: its name is stored in the settings and must read back as the
// same name.

#include "FuzzEnvironment.h"

#include "presets/ColourSchemeRegistry.h"
#include "presets/OutsideXml.h"
#include "processor/SettingsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& environment = qfn::fuzz::FuzzEnvironment::get();
    buildColourSchemes();

    const auto folder = themesDirectory ("KNUB", "Quillfern");
    environment.writeFile (folder.getChildFile ("fuzzed.xml"), data, size);

    for (const auto& scheme : readUserColourSchemes (folder))
    {
        if (! isValidColourSchemeName (scheme.name))
            std::abort();

        juce::StringPairArray settings;
        settings.set ("themeName", scheme.name);
        const auto text = qfn::SettingsFile::createText (settings);
        const auto reread = qfn::OutsideXml::parse (text.data(), text.size());
        if (reread == nullptr || reread->getChildElement (0) == nullptr
            || reread->getChildElement (0)->getStringAttribute ("val") != scheme.name)
            std::abort();
    }
    return 0;
}
