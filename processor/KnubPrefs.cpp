#include "processor/KnubPrefs.h"

#include "platform/PathAttributes.h"
#include "platform/RoamingFolder.h"
#include "platform/ThreadYield.h"
#include "presets/OutsideXml.h"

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

juce::PropertiesFile::Options storeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ui";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = millisecondsBeforeSaving;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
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

    // A file too large or too deeply nested for the framework's recursive XML reader is not
    // touched: the store starts empty and keeps its values in memory, as with no folder at all.
    if (! qfn::OutsideXml::isSafeToLoad (target))
        target = juce::File();

    // An empty `target` (also: unknown roaming folder) keeps the properties in memory only,
    // because juce::PropertiesFile neither loads nor saves the empty path.
    if (target != juce::File())
    {
        const auto folder = target.getParentDirectory();
        if (! qfn::platform::pathExists (folder))
            folder.createDirectory(); // with missing parents; a failure only means saving fails later
    }

    file = std::make_unique<juce::PropertiesFile> (target, storeOptions());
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
