// A colour-scheme file in the Themes folder, taken the way a user takes it: the scheme is read into
// the registry, picked as the editor's menu picks it (the processor's index and the settings' name),
// the settings are written as the store writes them when its last holder lets go, and a new
// processor reads them back as after a restart. It must come back with the same scheme.

#include "FuzzEnvironment.h"

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"

#include <cstdlib>

using qfn::KnubPrefs;
using qfn::addColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::findColourScheme;
using qfn::isValidColourSchemeName;
using qfn::readUserColourSchemes;
using qfn::themesDirectory;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer calls it per input

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& environment = qfn::fuzz::FuzzEnvironment::get();
    buildColourSchemes();
    static auto& editing = *new GainAudioProcessor(); // the session whose editor picks; kept to the end

    const auto folder = themesDirectory ("KNUB", "Quillfern");
    environment.writeFile (folder.getChildFile ("fuzzed.xml"), data, size);

    for (auto& scheme : readUserColourSchemes (folder))
    {
        if (! isValidColourSchemeName (scheme.name))
            std::abort();

        // A name already in the registry is picked as that entry, as the menu would show it.
        auto index = findColourScheme (scheme.name);
        if (index < 0)
        {
            addColourScheme (scheme);
            index = colourSchemeCount() - 1;
        }
        const auto picked = colourSchemeAt (index).name;

        editing.colourSchemeIndex.store (index);
        KnubPrefs::get()->file->setValue (qfn::settingsKeys::themeName, picked); // written as the last holder lets go

        GainAudioProcessor restarted;
        if (! colourSchemeAt (restarted.colourSchemeIndex.load()).name.equalsIgnoreCase (picked))
            std::abort();
    }
    return 0;
}
