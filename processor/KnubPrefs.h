#pragma once

#include "processor/SettingsFile.h"
#include "processor/SettingsKeys.h"

#include <memory>

namespace qfn
{
/** The one settings store of a process: the "ui.settings" properties file that every processor and
    editor shares. Nobody keeps it open: each user calls get(), reads or writes keys through `file`
    and lets the reference go. The store lives while somebody holds it; the first get() loads the file
    and the last release writes pending changes. A change is also written 1000 ms after it was made
    while the store is still held.

    The keys, with their types and the defaults their readers use, are in SettingsKeys.h.

    When the roaming application-data folder cannot be determined the store still works, in memory
    only: it creates no folder and writes no file. A file that exists but cannot be read (damaged,
    over 1 MiB, refused by the outside-XML reader, or not a regular file) is renamed to
    "ui.settings.bad" and the store starts with every key at its default; when that name is already
    taken the file is left as it is and the store works in memory only. */
class KnubPrefs
{
public:
    /** The live store, or a new one with the file loaded. Never empty. Any thread (callers use the
        message thread); two callers at once get the same instance and the file is loaded once. */
    static std::shared_ptr<KnubPrefs> get();

    /** Writes pending changes (failures are silent), then closes the file. */
    ~KnubPrefs();

    KnubPrefs (const KnubPrefs&) = delete;
    KnubPrefs& operator= (const KnubPrefs&) = delete;

    /** <roaming>/Quillfern/KNUB/ui.settings, or the empty path when the roaming folder is unknown. */
    static juce::File settingsFile();

    /** The properties: getValue / getIntValue / getBoolValue / getDoubleValue with a default,
        setValue, removeValue. Always present. */
    std::unique_ptr<qfn::SettingsFile> file;

private:
    KnubPrefs();
};
} // namespace qfn
