#include "presets/ColourSchemeRegistry.h"

#include "platform/FolderEntries.h"
#include "platform/RoamingFolder.h"
#include "presets/OutsideXml.h"

#include <deque>
#include <mutex>
#include <set>

namespace qfn
{
namespace
{
/** A deque, because appending to it never moves the entries already held. The mutex guards the
    container's bookkeeping; the entries themselves are never changed after they are added. */
struct Registry
{
    std::mutex lock;
    std::deque<ColourScheme> schemes;
    std::once_flag builtIns;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

/** One built-in scheme: its name, its thirteen colours in field order (bg, bgAccent, panel,
    panelAccent, primary, secondary, text, dim, stripe, fxAccent, knobHiTop, knobHiMid, knobHiDeep),
    its fixed accents by AccentRole (`fromPrimary`: the colour derivedAccent gives) and how its
    mark is painted. Its glass follows from its colours (ColourSchemeRegistry.h). */
struct BuiltInScheme
{
    const char* name;
    std::array<juce::uint32, 13> argb;
    std::array<juce::uint32, numAccentRoles> fixedAccents;
    MarkPaint mark;
};

constexpr juce::uint32 fromPrimary = 0; // transparent: no fixed accent for the role

// In registry order. Accent columns: DISPERSER, FREQ SHIFT and SYNC, TRANSIENT, meters' hot.
const BuiltInScheme builtInSchemes[] = {
    { "RELAY",
      { 0xFF000200, 0xFF07140C, 0xFF06120A, 0xFF0F2216, 0xFF9EEA61, 0xFF4EDADA, 0xFFD7FFDF, 0xFF638E72, 0xFF054841, 0xFFC0FFB0,
        0xFF4A5872, 0xFF26334E, 0xFF0B1220 },
      { fromPrimary, fromPrimary, fromPrimary, fromPrimary },
      MarkPaint::oneColour },
    { "VOID",
      { 0xFF15081F, 0xFF3A1247, 0xFF26103A, 0xFF471858, 0xFFD658E5, 0xFF4DE5B0, 0xFFF5E9FA, 0xFF8A5598, 0xFF4DE5B0, 0xFFD0FFE0,
        0xFF583A72, 0xFF33204E, 0xFF120B20 },
      { 0xFF93DCC4, fromPrimary, fromPrimary, fromPrimary },
      MarkPaint::oneColour },
    { "HEAT",
      { 0xFF2E1412, 0xFF52201B, 0xFF421815, 0xFF602622, 0xFFFFC34C, 0xFFE85B2E, 0xFFFFF3DC, 0xFF8C5940, 0xFFFFC34C, 0xFFFFE5B0,
        0xFF724A38, 0xFF4E2E22, 0xFF20100B },
      { 0xFFD2AE7A, 0xFFE85B2E, fromPrimary, 0xFFE85B2E },
      MarkPaint::oneColour },
    { "GLACIER",
      { 0xFF05100F, 0xFF0D2321, 0xFF091A18, 0xFF16322E, 0xFF7FD3E4, 0xFFC9D4EE, 0xFFE9F4F7, 0xFF5E7C7E, 0xFF0F3B3A, 0xFFDCF4FA,
        0xFF3E5C66, 0xFF223A44, 0xFF0A1418 },
      { fromPrimary, 0xFFE9F4F7, fromPrimary, 0xFFDCF4FA },
      MarkPaint::oneColour },
    { "MARIGOLD",
      { 0xFF0B0B0A, 0xFF1A1A1A, 0xFF121211, 0xFF201F1B, 0xFFF7D32A, 0xFF5BAE3A, 0xFFFBF9F0, 0xFF7C7663, 0xFFE5B91A, 0xFFFFE970,
        0xFF4A4432, 0xFF2A2718, 0xFF12110A },
      { 0xFF5BAE3A, 0xFFE5B91A, 0xFFFBF9F0, fromPrimary },
      MarkPaint::ownColours },
    { "PRISM",
      { 0xFFFBF9FC, 0xFFF2ECF6, 0xFFF6F1F9, 0xFFE7DFEE, 0xFFC03A8E, 0xFF3B55D9, 0xFF1A1222, 0xFF8B7F95, 0xFFE8365B, 0xFFD95CA8,
        0xFFC9BDD6, 0xFFA899B8, 0xFF7A6B8C },
      { 0xFFE8365B, fromPrimary, fromPrimary, 0xFFE8365B },
      MarkPaint::oneColour },
};

ColourScheme makeScheme (const BuiltInScheme& row)
{
    ColourScheme scheme;
    scheme.name = row.name;
    for (size_t i = 0; i < row.argb.size(); ++i)
        scheme.*(ColourScheme::keys()[i].field) = juce::Colour (row.argb[i]);

    std::array<juce::Colour, numAccentRoles> fixedAccents;
    for (size_t i = 0; i < fixedAccents.size(); ++i)
        fixedAccents[i] = juce::Colour (row.fixedAccents[i]);

    deriveSchemeLook (scheme, fixedAccents);
    scheme.mark = row.mark;
    return scheme;
}

// Older releases stored the scheme as an index into this list.
constexpr const char* legacySchemeNames[] = { "RELAY", "NAUTICA", "HEAT", "VOID" };
} // namespace

void addColourScheme (ColourScheme scheme)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    r.schemes.push_back (std::move (scheme));
}

int colourSchemeCount()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    return (int) r.schemes.size();
}

const ColourScheme& colourSchemeAt (int index)
{
    buildColourSchemes();

    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    const auto last = (int) r.schemes.size() - 1;
    return r.schemes[(size_t) juce::jlimit (0, last, index)];
}

void buildColourSchemes()
{
    auto& r = registry();
    std::call_once (r.builtIns, [] {
        for (const auto& row : builtInSchemes)
            addColourScheme (makeScheme (row));
    });
}

int findColourScheme (const juce::String& name)
{
    if (name.isEmpty())
        return -1;

    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    int sameIgnoringCase = -1;
    for (size_t i = 0; i < r.schemes.size(); ++i)
    {
        if (r.schemes[i].name == name)
            return (int) i;
        if (sameIgnoringCase < 0 && r.schemes[i].name.equalsIgnoreCase (name))
            sameIgnoringCase = (int) i;
    }
    return sameIgnoringCase;
}

int restoreColourScheme (const juce::String& name, int legacyIndex)
{
    if (const auto byName = findColourScheme (name); byName >= 0)
        return byName;

    if (legacyIndex >= 0 && legacyIndex < (int) std::size (legacySchemeNames))
        if (const auto byLegacyName = findColourScheme (legacySchemeNames[legacyIndex]); byLegacyName >= 0)
            return byLegacyName;

    return 0;
}

juce::File themesDirectory (const juce::String& productName, const juce::String& makerName)
{
    auto folder = qfn::platform::roamingAppDataFolder();
    if (folder == juce::File())
        return {};

    if (makerName.isNotEmpty())
        folder = folder.getChildFile (makerName);
    return folder.getChildFile (productName).getChildFile ("Themes");
}

bool isValidColourSchemeName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > maxColourSchemeNameLength)
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '<' || c == '&' || c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
    }
    return true;
}

std::optional<ColourScheme> parseColourSchemeXml (const juce::XmlElement& element)
{
    if (! element.getTagName().equalsIgnoreCase ("scheme") || colourSchemeCount() == 0)
        return std::nullopt;

    const auto name = element.getStringAttribute ("name");
    if (! isValidColourSchemeName (name))
        return std::nullopt;

    auto scheme = colourSchemeAt (0); // missing colours come from the first built-in scheme
    scheme.name = name;

    for (auto* child : element.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("color"))
            continue;

        if (auto* colour = scheme.colourNamed (child->getStringAttribute ("name")))
            *colour = parseSchemeColour (child->getStringAttribute ("value"), *colour);
    }

    // A file has no accents or artwork choices of its own: its accents are derived from its own
    // colours, and its mark is painted as the scheme's it is named after (any case) paints it.
    deriveSchemeLook (scheme);
    const auto namesake = findColourScheme (name);
    scheme.mark = namesake >= 0 ? colourSchemeAt (namesake).mark : MarkPaint::oneColour;

    return scheme;
}

std::vector<ColourScheme> readUserColourSchemes (const juce::File& folder)
{
    std::vector<ColourScheme> found;
    if (! folder.isDirectory())
        return found;

    // Only the names a scheme file uses become the framework's identifiers.
    static const qfn::OutsideXml::Vocabulary schemeNames { { "color" }, { "name", "value" } };

    for (const auto& file : qfn::platform::entriesWithExtension (folder, ".xml"))
        if (const auto xml = qfn::OutsideXml::parseFile (file, &schemeNames))
            if (auto scheme = parseColourSchemeXml (*xml))
                found.push_back (std::move (*scheme));
    return found;
}

void loadUserColourSchemes (const juce::File& folder)
{
    buildColourSchemes();

    auto schemes = readUserColourSchemes (folder);

    // Checked and appended under one lock, so two callers at once cannot add a name twice.
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    std::set<juce::String> taken;
    for (const auto& scheme : r.schemes)
        taken.insert (scheme.name);

    for (auto& scheme : schemes)
        if (taken.insert (scheme.name).second)
            r.schemes.push_back (std::move (scheme));
}
} // namespace qfn
