// Opening the process's one settings store: finding or creating the shared file, and setting a damaged one aside.

#include "processor/KnubPrefs.h"

#include "platform/PathAttributes.h"
#include "platform/RoamingFolder.h"
#include "platform/ThreadYield.h"

#include <cstdio>

namespace qfn
{
namespace
{
constexpr int millisecondsBeforeSaving = 1000;

/** The process-wide handle: a weak reference to the live store and the lock that makes finding or
    creating it atomic. Built on first use (thread-safe static initialisation), released at exit. */
struct Registry
{
    juce::SpinLock lock;
    std::weak_ptr<KnubPrefs> live;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

/** Holds a spin lock: a few immediate retries, then the thread yields between retries, so a waiter
    never burns a core while the holder loads the file. */
class ScopedSpin
{
public:
    explicit ScopedSpin (juce::SpinLock& l) noexcept : lock (l)
    {
        constexpr int immediateRetries = 20;
        for (int attempt = 0; ! lock.tryEnter(); ++attempt)
            if (attempt >= immediateRetries)
                qfn::platform::yieldThread();
    }

    ~ScopedSpin() { lock.exit(); }

    ScopedSpin (const ScopedSpin&) = delete;
    ScopedSpin& operator= (const ScopedSpin&) = delete;

private:
    juce::SpinLock& lock;
};

/** Moves a settings file that exists but cannot be read out of the way, to "ui.settings.bad" next
    to it, so that it is kept as it is and a new file can be written. False when that name is taken
    or the move fails: then nothing may be written over the old file. */
bool setAside (const juce::File& unreadable)
{
    const auto aside = unreadable.getSiblingFile (unreadable.getFileName() + ".bad");
    if (qfn::platform::pathExists (aside))
        return false;
    return std::rename (unreadable.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

juce::File KnubPrefs::settingsFile()
{
    const auto roaming = qfn::platform::roamingAppDataFolder();
    if (roaming == juce::File())
        return {};
    return roaming.getChildFile ("Quillfern").getChildFile ("KNUB").getChildFile ("ui.settings");
}

KnubPrefs::KnubPrefs()
{
    auto target = settingsFile();
    std::optional<std::map<juce::String, juce::String>> values;

    // An empty `target` (unknown roaming folder) keeps the values in memory only.
    if (target != juce::File())
    {
        const auto folder = target.getParentDirectory();
        if (! qfn::platform::pathExists (folder))
            folder.createDirectory(); // with missing parents; a failure only means saving fails later

        if (qfn::platform::pathExists (target))
        {
            values = qfn::SettingsFile::readFile (target);

            // A file that cannot be read (damaged, too large, not XML, not a file) is never written
            // over: it is set aside, or, when that fails, the store keeps its values in memory only.
            if (! values.has_value() && ! setAside (target))
                target = juce::File();
        }
    }

    file = std::make_unique<qfn::SettingsFile> (target, millisecondsBeforeSaving);
    if (values.has_value())
        file->setAll (*values);
}

KnubPrefs::~KnubPrefs()
{
    if (file != nullptr)
        file->saveIfNeeded();
    file.reset();
}

std::shared_ptr<KnubPrefs> KnubPrefs::get()
{
    auto& shared = registry();
    const ScopedSpin hold (shared.lock);

    if (auto existing = shared.live.lock())
        return existing;

    // The file is loaded under the lock, so a second caller waits and then finds this instance.
    std::shared_ptr<KnubPrefs> created (new KnubPrefs());
    shared.live = created;
    return created;
}
} // namespace qfn
