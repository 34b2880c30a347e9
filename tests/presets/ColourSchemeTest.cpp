/*
 * Tests the shared colour scheme registry and the reader for theme files. buildColourSchemes puts
 * the six built-in schemes first. User schemes, whether from addColourScheme or from reading a
 * themes folder, are appended after them and are never removed or moved. Tests that add entries
 * therefore leave them for later tests, and they guard their additions so that entries already
 * present do no harm. The built-in table, derived accents, the light test, hex parsing, restoring
 * a saved choice and the skipping of bad XML files are each checked against fixed expected values.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/HangBound.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnvironment.h"

#include <string>
#include <sys/stat.h>
#include <utility>

using qfn::AccentRole;
using qfn::ColourScheme;
using qfn::GlassLook;
using qfn::MarkPaint;
using qfn::addColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::findColourScheme;
using qfn::isLightScheme;
using qfn::loadUserColourSchemes;
using qfn::maxColourSchemeNameLength;
using qfn::parseColourSchemeXml;
using qfn::parseSchemeColour;
using qfn::readUserColourSchemes;
using qfn::restoreColourScheme;
using qfn::themesDirectory;

namespace
{
// Colours are compared as packed ARGB integers, so a failure shows a single number for each side.
juce::uint32 argb (juce::Colour c) { return c.getARGB(); }

// Each folder test starts from an empty folder under the test root, so files left by an earlier
// run can't change what is read.
juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File (qfn::test::TestEnvironment::root()).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// parseXML returns null on text that doesn't parse, and callers dereference the result, so only
// well-formed literals are passed in.
std::unique_ptr<juce::XmlElement> xml (const char* text) { return juce::parseXML (juce::String (text)); }

// Building twice leaves the count unchanged, so the built-ins are added only once however often
// the registry is built.
TEST (ColourSchemeRegistry, BuiltInSchemesComeFirstOnceInTableOrder)
{
    buildColourSchemes();
    const auto count = colourSchemeCount();
    buildColourSchemes();
    EXPECT_EQ (colourSchemeCount(), count);

    const char* names[] = { "RELAY", "VOID", "HEAT", "GLACIER", "MARIGOLD", "PRISM" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (colourSchemeAt (i).name, names[i]);

    // Corners of the table, so a shifted column or row shows.
    EXPECT_EQ (argb (colourSchemeAt (0).bg), 0xFF000200u);
    EXPECT_EQ (argb (colourSchemeAt (0).knobHiDeep), 0xFF0B1220u);
    EXPECT_EQ (argb (colourSchemeAt (2).stripe), 0xFFFFC34Cu);
    EXPECT_EQ (argb (colourSchemeAt (3).secondary), 0xFFC9D4EEu);
    EXPECT_EQ (argb (colourSchemeAt (4).fxAccent), 0xFFFFE970u);
    EXPECT_EQ (argb (colourSchemeAt (5).bg), 0xFFFBF9FCu);
    EXPECT_EQ (argb (colourSchemeAt (5).text), 0xFF1A1222u);
    EXPECT_EQ (argb (colourSchemeAt (5).knobHiDeep), 0xFF7A6B8Cu);
}

// Per the code here, a scheme is light only when its background is strictly brighter than its
// text. Equal greys count as dark, and a green background with red text counts as light.
TEST (ColourSchemeRegistry, OnlyPrismIsLight)
{
    buildColourSchemes();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (isLightScheme (colourSchemeAt (i)), i == 5) << colourSchemeAt (i).name;

    ColourScheme equal;
    equal.bg = equal.text = juce::Colour (0xFF808080);
    EXPECT_FALSE (isLightScheme (equal)); // equal brightness counts as dark

    // Green weighs most in perceived brightness: green text on a red background is the light side.
    ColourScheme redOnGreen;
    redOnGreen.bg = juce::Colour (0xFF00FF00);
    redOnGreen.text = juce::Colour (0xFFFF0000);
    EXPECT_TRUE (isLightScheme (redOnGreen));
}

// Accents as the editor chose them before they moved into the schemes: the fixed colours of the
// built-in schemes and, for every other role, the primary turned in hue and scaled in saturation
// and brightness by the role's factors.
struct AccentCase
{
    const char* scheme;
    // Indexed by AccentRole. The comment on each row says which roles are that scheme's fixed
    // colours and which come from derivedAccent.
    std::array<juce::uint32, qfn::numAccentRoles> accents; // DISPERSER, FREQ SHIFT, TRANSIENT, meters
};

const AccentCase builtInAccents[] = {
    { "RELAY", { 0xFF8ACCBE, 0xFF932E28, 0xFF7F9323, 0xFF932E28 } },    // all derived
    { "VOID", { 0xFF93DCC4, 0xFF226490, 0xFF581D90, 0xFF226490 } },     // DISPERSER fixed
    { "HEAT", { 0xFFD2AE7A, 0xFFE85B2E, 0xFFA0380E, 0xFFE85B2E } },     // all fixed but TRANSIENT
    { "GLACIER", { 0xFFAA96C7, 0xFFE9F4F7, 0xFF3D8F7E, 0xFFDCF4FA } },  // FREQ SHIFT and meters fixed apart
    { "MARIGOLD", { 0xFF5BAE3A, 0xFFE5B91A, 0xFFFBF9F0, 0xFF9B0069 } }, // the tiles fixed, meters derived
    { "PRISM", { 0xFFE8365B, 0xFF101D79, 0xFF780B79, 0xFFE8365B } },    // DISPERSER and meters fixed
};

// Each built-in is looked up by name rather than by position, and the name is asserted before its
// four accents are compared.
TEST (ColourSchemeRegistry, BuiltInsCarryTheirFixedAccentsAndDeriveTheRest)
{
    buildColourSchemes();
    for (const auto& c : builtInAccents)
    {
        const auto& scheme = colourSchemeAt (findColourScheme (c.scheme));
        ASSERT_EQ (scheme.name, c.scheme);
        for (int role = 0; role < qfn::numAccentRoles; ++role)
            EXPECT_EQ (argb (scheme.accent ((AccentRole) role)), c.accents[(size_t) role]) << c.scheme << ", role " << role;
    }
}

// MARIGOLD is the only built-in whose marks keep their own colours. Glass follows lightness: none
// for the light scheme, sheen for the other five.
TEST (ColourSchemeRegistry, OnlyMarigoldKeepsItsMarksColoursAndOnlyTheLightSchemeHasNoGlass)
{
    buildColourSchemes();
    for (int i = 0; i < 6; ++i)
    {
        const auto& scheme = colourSchemeAt (i);
        EXPECT_EQ (scheme.mark, scheme.name == "MARIGOLD" ? MarkPaint::ownColours : MarkPaint::oneColour) << scheme.name;
        EXPECT_EQ (scheme.glass, isLightScheme (scheme) ? GlassLook::none : GlassLook::sheen) << scheme.name;
    }
    // Ties the missing glass to PRISM by name, not only to whatever isLightScheme reports.
    EXPECT_EQ (colourSchemeAt (findColourScheme ("PRISM")).glass, GlassLook::none);
}

// A parsed file starts from the first built-in's colours and derives every accent from its own
// primary. Its mark follows its name, matching MARIGOLD in any case but not as a prefix. Its glass
// follows isLightScheme applied to the file's own bg and text.
TEST (ColourSchemeFile, AUserSchemeDerivesItsAccentsAndChoicesFromItsOwnColours)
{
    buildColourSchemes();
    struct Case
    {
        const char* text;
        std::array<juce::uint32, qfn::numAccentRoles> accents;
        MarkPaint mark;
        GlassLook glass;
    };
    const Case cases[] = {
        // Every accent from the file's primary, none from RELAY's whose colours fill the gaps.
        { R"(<scheme name="Orange"><color name="primary" value="#ff8800"/></scheme>)", { 0xFF80DE63, 0xFFA0009B, 0xFFA01900, 0xFFA0009B },
          MarkPaint::oneColour, GlassLook::sheen },
        // Named like a built-in but for case, with its primary: derived accents all the same (the
        // fixed ones belong to the built-in scheme alone), while a scheme named like MARIGOLD in
        // any case keeps the mark's own colours, as MARIGOLD does.
        { R"(<scheme name="heat"><color name="primary" value="#FFC34C"/></scheme>)", { 0xFF91DE88, 0xFFA01489, 0xFFA0380E, 0xFFA01489 },
          MarkPaint::oneColour, GlassLook::sheen },
        { R"(<scheme name="marigold"><color name="primary" value="#3080C0"/></scheme>)", { 0xFF9162A7, 0xFF0E7908, 0xFF037179, 0xFF0E7908 },
          MarkPaint::ownColours, GlassLook::sheen },
        { R"(<scheme name="Marigold Night"><color name="primary" value="#3080C0"/></scheme>)", { 0xFF9162A7, 0xFF0E7908, 0xFF037179, 0xFF0E7908 },
          MarkPaint::oneColour, GlassLook::sheen },
        // A light file has no glass.
        { R"(<scheme name="Paper"><color name="primary" value="#3080C0"/><color name="bg" value="#F0F0F0"/>
                                  <color name="text" value="#101010"/></scheme>)", { 0xFF9162A7, 0xFF0E7908, 0xFF037179, 0xFF0E7908 },
          MarkPaint::oneColour, GlassLook::none },
    };

    // Each case must parse; has_value is asserted before the optional is dereferenced.
    for (const auto& c : cases)
    {
        const auto scheme = parseColourSchemeXml (*xml (c.text));
        ASSERT_TRUE (scheme.has_value()) << c.text;
        for (int role = 0; role < qfn::numAccentRoles; ++role)
            EXPECT_EQ (argb (scheme->accent ((AccentRole) role)), c.accents[(size_t) role]) << scheme->name << ", role " << role;
        EXPECT_EQ (scheme->mark, c.mark) << scheme->name;
        EXPECT_EQ (scheme->glass, c.glass) << scheme->name;
    }
}

TEST (ColourSchemeRegistry, DerivedAccentsTurnThePrimaryAndClampItsSaturationAndBrightness)
{
    // A fully saturated, fully bright primary: FREQ SHIFT's saturation factor 1.243 clamps at 1,
    // the brightness scales to 0.628 (160 of 255), the hue turns by -0.2498 from red.
    const auto accent = qfn::derivedAccent (juce::Colour (0xFFFF0000), AccentRole::freqShiftTile);
    EXPECT_NEAR (accent.getSaturation(), 1.0f, 0.01f);
    EXPECT_NEAR (accent.getBrightness(), 0.628f, 0.005f);
    EXPECT_NEAR (accent.getHue(), 1.0f - 0.2498f, 0.005f);
    // Alpha is 255 here although the primary is already opaque; the grey case below checks the
    // same from a primary with alpha 0x80.
    EXPECT_EQ (accent.getAlpha(), 255);

    // A grey primary has no saturation to scale: only its brightness moves.
    const auto grey = qfn::derivedAccent (juce::Colour (0x80808080), AccentRole::disperserTile);
    EXPECT_EQ (grey.getSaturation(), 0.0f);
    EXPECT_EQ (grey.getAlpha(), 255); // opaque whatever the primary's alpha
}

// colourSchemeAt clamps any index. Negatives give the first entry and anything past the end gives
// the last, returned by reference, so the addresses compare equal.
TEST (ColourSchemeRegistry, IndexIsClampedIntoTheRegistry)
{
    buildColourSchemes();
    const auto last = colourSchemeCount() - 1;
    EXPECT_EQ (colourSchemeAt (-5).name, "RELAY");
    EXPECT_EQ (&colourSchemeAt (last + 99), &colourSchemeAt (last));
    EXPECT_EQ (&colourSchemeAt (last + 1), &colourSchemeAt (last));
}

// restoreColourScheme first tries the name, ignoring case. Next it maps the legacy index through
// the old list of names. When neither finds a scheme it returns 0. For example, legacy 4 lies
// outside that list and gives 0.
TEST (ColourSchemeRegistry, RestoresByNameThenLegacyIndexThenFirst)
{
    buildColourSchemes();
    struct Case { const char* name; int legacy; int expected; };
    const Case cases[] = {
        { "glacier", 0, 3 },  // ignoring case
        { "PRISM", 2, 5 },    // the name wins over the legacy index
        { "", 3, 1 },         // legacy 3 = "VOID"
        { "", 0, 0 },         // legacy 0 = "RELAY"
        { "nope", 2, 2 },     // unknown name: legacy 2 = "HEAT"
        { "", 1, 0 },         // legacy 1 = "NAUTICA", not a built-in
        { "", -1, 0 },
        { "", 4, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (restoreColourScheme (c.name, c.legacy), c.expected) << "'" << c.name << "', " << c.legacy;

    // An empty name never matches an entry, so -1 comes back.
    EXPECT_EQ (findColourScheme (""), -1);

    // A user scheme called NAUTICA is found like any other. (Entries are never removed, so this
    // check comes last.)
    if (findColourScheme ("NAUTICA") < 0)
    {
        ColourScheme nautica = colourSchemeAt (0);
        nautica.name = "Nautica";
        addColourScheme (nautica);
    }
    const auto index = findColourScheme ("NAUTICA");
    // A user scheme always lands at index 6 or later, after the built-ins.
    ASSERT_GE (index, 6);
    // Legacy 1 now resolves to the user scheme, because the legacy name NAUTICA is looked up like
    // any other name.
    EXPECT_EQ (restoreColourScheme ("", 1), index);
}

// Addresses taken before 100 additions are still equal afterwards, so references into the registry
// stay valid while entries are added.
TEST (ColourSchemeRegistry, EntriesNeverMoveWhenOthersAreAdded)
{
    buildColourSchemes();
    const auto* first = &colourSchemeAt (0);
    const auto* prism = &colourSchemeAt (5);
    for (int i = 0; i < 100; ++i)
    {
        ColourScheme extra;
        extra.name = "extra " + juce::String (i);
        addColourScheme (extra);
    }
    EXPECT_EQ (first, &colourSchemeAt (0));
    EXPECT_EQ (prism, &colourSchemeAt (5));
    EXPECT_EQ (colourSchemeAt (5).name, "PRISM");
}

struct ColourTextCase { const char* text; juce::uint32 expected; };

class SchemeColourText : public ::testing::TestWithParam<ColourTextCase> {};

TEST_P (SchemeColourText, ParsesOrKeepsTheFallback)
{
    // Any text that isn't six or eight hex digits, after trimming and dropping one leading '#',
    // gives back this fallback unchanged.
    const juce::uint32 fallback = 0xFF123456;
    EXPECT_EQ (argb (parseSchemeColour (GetParam().text, juce::Colour (fallback))), GetParam().expected)
        << "'" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P (Table, SchemeColourText, ::testing::Values (
    ColourTextCase { "#ff8800", 0xFFFF8800 },    // six digits: opaque
    ColourTextCase { "80FF8800", 0x80FF8800 },   // eight digits: AARRGGBB
    ColourTextCase { "  #00FF00  ", 0xFF00FF00 },
    ColourTextCase { "#12345", 0xFF123456 },     // five digits
    ColourTextCase { "#1234567", 0xFF123456 },   // seven digits
    ColourTextCase { "12G456", 0xFF123456 },     // not a hex digit
    ColourTextCase { "0x00FF00", 0xFF123456 },   // eight characters, but not eight digits
    ColourTextCase { "##00FF00", 0xFF123456 },   // only one '#' is dropped
    ColourTextCase { "# 00FF00", 0xFF123456 },
    ColourTextCase { "", 0xFF123456 }));

// Element names match in any case, but the value of a colour's name attribute matches only
// exactly. A later duplicate overwrites an earlier one, and an invalid value keeps the inherited
// colour. Colours the file doesn't set come from the first built-in scheme.
TEST (ColourSchemeFile, FillsGivenColoursOverTheFirstScheme)
{
    buildColourSchemes();
    const auto element = xml (R"(<Scheme name="Orange"><color name="primary" value="#ff8800"/>
                                 <COLOR name="text" value="80FF8800"/><color name="Primary" value="#000000"/>
                                 <color name="dim" value="#12345"/><color name="bg" value="#111111"/>
                                 <color name="bg" value="#222222"/><other name="panel" value="#333333"/></Scheme>)");
    const auto scheme = parseColourSchemeXml (*element);
    ASSERT_TRUE (scheme.has_value());
    EXPECT_EQ (scheme->name, "Orange");

    // The first registry entry is the base that a file's colours are filled over.
    const auto& relay = colourSchemeAt (0);
    EXPECT_EQ (argb (scheme->primary), 0xFFFF8800u);              // "Primary" (capital P) is ignored
    EXPECT_EQ (argb (scheme->text), 0x80FF8800u);                 // tag "COLOR" in any case
    EXPECT_EQ (argb (scheme->dim), argb (relay.dim));             // invalid text keeps the colour
    EXPECT_EQ (argb (scheme->bg), 0xFF222222u);                   // the last of two wins
    EXPECT_EQ (argb (scheme->panel), argb (relay.panel));         // other elements are ignored
    EXPECT_EQ (argb (scheme->knobHiDeep), argb (relay.knobHiDeep));
}

// A root element that isn't a scheme, or a scheme without a non-empty name attribute, gives an
// empty optional.
TEST (ColourSchemeFile, RejectsElementsThatAreNotNamedSchemes)
{
    buildColourSchemes();
    for (const char* text : { R"(<scheme><color name="primary" value="#ff8800"/></scheme>)",
                              R"(<scheme name=""/>)",
                              R"(<theme name="Wrong root"/>)" })
        EXPECT_FALSE (parseColourSchemeXml (*xml (text)).has_value()) << text;
}

// Of the six files, only good.xml is read. Unclosed XML, a missing name, a .txt extension, 200000
// nested openings and a body padded with 1 << 20 spaces are all left out.
TEST (ColourSchemeFile, FolderReadingSkipsWhatIsNotASafeValidSchemeFile)
{
    buildColourSchemes();
    const auto folder = freshFolder ("themes-read");
    folder.getChildFile ("good.xml").replaceWithText (R"(<scheme name="Good"><color name="bg" value="#010203"/></scheme>)");
    folder.getChildFile ("broken.xml").replaceWithText (R"(<scheme name="Broken">)");
    folder.getChildFile ("nameless.xml").replaceWithText (R"(<scheme><color name="bg" value="#010203"/></scheme>)");
    folder.getChildFile ("other.txt").replaceWithText (R"(<scheme name="Not xml extension"/>)");

    const juce::String deep (juce::String::repeatedString ("<a>", 200000));
    folder.getChildFile ("deep.xml").replaceWithText ("<scheme name=\"Deep\">" + deep);

    juce::String padded ("<scheme name=\"Huge\">");
    padded << juce::String::repeatedString (" ", 1 << 20) << "</scheme>";
    folder.getChildFile ("huge.xml").replaceWithText (padded);

    const auto schemes = readUserColourSchemes (folder);
    ASSERT_EQ (schemes.size(), 1u);
    EXPECT_EQ (schemes[0].name, "Good");
    EXPECT_EQ (argb (schemes[0].bg), 0xFF010203u);

    // A folder that doesn't exist yields an empty list.
    EXPECT_TRUE (readUserColourSchemes (folder.getChildFile ("missing")).empty());
}

// 1101 sibling elements still load, so a flat file with many elements isn't rejected the way deep
// nesting is; the last bg in the file wins.
TEST (ColourSchemeFile, AFlatFileWithManyElementsLoads)
{
    buildColourSchemes();
    const auto folder = freshFolder ("themes-flat");
    folder.getChildFile ("flat.xml").replaceWithText ("<scheme name=\"Flat\">"
                                                      + juce::String::repeatedString ("<color name=\"bg\" value=\"#010203\"/>", 1100)
                                                      + "<color name=\"bg\" value=\"#040506\"/></scheme>");
    const auto schemes = readUserColourSchemes (folder);
    ASSERT_EQ (schemes.size(), 1u);
    EXPECT_EQ (argb (schemes[0].bg), 0xFF040506u);
}

// Files with recursive or external entities, processing instructions, a truncated reference,
// cut-off UTF-8 or a bare byte order mark are all skipped. So are names that decode to markup,
// entities, control characters or more than maxColourSchemeNameLength characters. A FIFO and a
// directory with a .xml name are skipped as well.
TEST (ColourSchemeFile, HostileThemeFilesAndMarkupNamesAreSkippedAtOnceAndLeftAsTheyAre)
{
    buildColourSchemes();
    const auto folder = freshFolder ("themes-hostile");
    const std::pair<const char*, std::string> files[] {
        { "entity.xml", R"(<!DOCTYPE x [<!ENTITY a "&&a;">]><scheme name="E">&a;</scheme>)" },
        { "external.xml", R"(<!DOCTYPE scheme SYSTEM "/dev/zero"><scheme name="X">&x;</scheme>)" },
        { "instruction.xml", R"(<scheme name="P"><?x?>y</scheme>)" },
        { "reference.xml", R"(<scheme name="R">&#x)" },
        { "cut.xml", "<scheme name=\"C\"/>\xE2\x82" },
        { "bom.xml", "\xEF\xBB\xBF" },
        { "nested-name.xml", R"(<scheme name="&lt;a&gt;&lt;b&gt;t&lt;/b&gt;&lt;/a&gt;"/>)" },
        { "entity-name.xml", R"(<scheme name="&amp;x;"/>)" },
        { "instruction-name.xml", R"(<scheme name="&lt;?x?&gt;"/>)" },
        { "many-openings.xml", "<scheme name=\"" + juce::String::repeatedString ("&lt;", 1100).toStdString() + "\"/>" },
        { "spaced-markup.xml", R"(<scheme name="&lt;a  x='1'/&gt;"/>)" },
        { "control.xml", R"(<scheme name="tab&#9;name"/>)" },
        { "long.xml", "<scheme name=\"" + std::string (maxColourSchemeNameLength + 1, 'L') + "\"/>" },
    };
    for (const auto& [file, bytes] : files)
        ASSERT_TRUE (folder.getChildFile (file).replaceWithData (bytes.data(), bytes.size()));
    // Opening a FIFO that has no writer blocks under POSIX, which is why the read below runs
    // inside expectNoHang.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("folder.xml").createDirectory());
    // A name of exactly the maximum length is kept. quoted.xml shows that escaped quotes and a >
    // that decode to plain characters are accepted.
    folder.getChildFile ("longest.xml").replaceWithText ("<scheme name=\"" + juce::String::repeatedString ("L", maxColourSchemeNameLength) + "\"/>");
    folder.getChildFile ("quoted.xml").replaceWithText (R"(<scheme name="Nacht &quot;Blau&quot; &gt; 'x'"/>)");

    const auto schemes = qfn::test::expectNoHang ([&folder] { return readUserColourSchemes (folder); });

    juce::StringArray names;
    for (const auto& scheme : schemes)
        names.add (scheme.name);
    // Sorted before comparing, so the order in which the folder is read doesn't matter to this
    // check.
    names.sort (false);
    const juce::StringArray expected { juce::String::repeatedString ("L", maxColourSchemeNameLength), "Nacht \"Blau\" > 'x'" };
    EXPECT_EQ (names, expected);

    // Each skipped file must still hold, byte for byte, what was written.
    for (const auto& [file, bytes] : files)
    {
        juce::MemoryBlock kept;
        ASSERT_TRUE (folder.getChildFile (file).loadFileAsData (kept)) << file;
        EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), bytes) << file;
    }
}

// themesDirectory places the product under the maker under the config root, leaving out an empty
// maker. It only works out the path and doesn't create it. With neither XDG_CONFIG_HOME nor HOME
// set, it returns a default juce::File.
TEST (ColourSchemeFile, ThemesFolderIsUnderTheMakerAndProductAndNeverCreated)
{
    const auto config = juce::File (qfn::test::TestEnvironment::root()).getChildFile ("config");
    EXPECT_EQ (themesDirectory ("KNUB", "Quillfern"), config.getChildFile ("Quillfern/KNUB/Themes"));
    EXPECT_EQ (themesDirectory ("KNUB", ""), config.getChildFile ("KNUB/Themes"));
    EXPECT_FALSE (themesDirectory ("KNUB", "Quillfern").exists());

    qfn::test::ScopedEnvironmentVariable noConfig ("XDG_CONFIG_HOME", std::nullopt);
    qfn::test::ScopedEnvironmentVariable noHome ("HOME", std::nullopt);
    EXPECT_EQ (themesDirectory ("KNUB", "Quillfern"), juce::File());
}

// loadUserColourSchemes appends schemes with new names in file-name order. The .xml extension is
// matched in any case, since a.XML is read first. A file using a name already registered is
// skipped.
TEST (ColourSchemeFile, EachReadAddsOnlySchemesWithNewNamesAndNothingMoves)
{
    const auto folder = freshFolder ("themes-again");
    folder.getChildFile ("b.xml").replaceWithText (R"(<scheme name="Mine Again"><color name="primary" value="#010203"/></scheme>)");
    folder.getChildFile ("a.XML").replaceWithText (R"(<scheme name="Mine First"/>)");
    folder.getChildFile ("clash.xml").replaceWithText (R"(<scheme name="GLACIER"><color name="primary" value="#FFFFFF"/></scheme>)");

    loadUserColourSchemes (folder);
    const auto first = findColourScheme ("Mine First"), again = findColourScheme ("Mine Again");
    ASSERT_GE (first, 6);
    EXPECT_EQ (again, first + 1) << "files are read in the order of their names";
    const auto* kept = &colourSchemeAt (again);
    const auto count = colourSchemeCount();

    // A built-in name stays the built-in scheme's.
    EXPECT_EQ (findColourScheme ("GLACIER"), 3);
    // The clash file's white primary did not replace GLACIER's colours.
    EXPECT_NE (colourSchemeAt (3).primary, juce::Colour (0xFFFFFFFF));

    // Read again after the folder changed: only the new name is added; a scheme read once stays
    // as it was, where it was.
    folder.getChildFile ("b.xml").replaceWithText (R"(<scheme name="Mine Again"><color name="primary" value="#FFFFFF"/></scheme>)");
    folder.getChildFile ("c.xml").replaceWithText (R"(<scheme name="Mine Later"/>)");
    loadUserColourSchemes (folder);
    EXPECT_EQ (colourSchemeCount(), count + 1);
    // The one new entry takes the next free index, which equals the previous count.
    EXPECT_EQ (findColourScheme ("Mine Later"), count);
    EXPECT_EQ (&colourSchemeAt (again), kept);
    EXPECT_EQ (colourSchemeAt (again).primary, juce::Colour (0xFF010203));
}

// findColourScheme prefers a name that matches exactly, case included. Failing that, it takes the
// first match ignoring case, which for spellings of VOID is the built-in at index 1.
TEST (ColourSchemeRegistry, AnExactNameWinsOverOneThatDiffersInCase)
{
    buildColourSchemes();
    // Each name is added only when it is missing or differs in case, so repeated runs don't pile
    // up entries.
    for (const auto* name : { "void", "Void x" })
        if (findColourScheme (name) < 0 || colourSchemeAt (findColourScheme (name)).name != name)
        {
            auto scheme = colourSchemeAt (0);
            scheme.name = name;
            addColourScheme (std::move (scheme));
        }

    EXPECT_EQ (findColourScheme ("VOID"), 1);
    EXPECT_EQ (colourSchemeAt (findColourScheme ("void")).name, "void");
    EXPECT_EQ (findColourScheme ("Void"), 1) << "no exact match: the first one ignoring case";
    // "VOID X" has no exact match, so it finds "Void x" ignoring case.
    EXPECT_EQ (colourSchemeAt (findColourScheme ("VOID X")).name, "Void x");
    // restoreColourScheme uses the same exact-first lookup, and the name takes precedence over
    // legacy index 2.
    EXPECT_EQ (restoreColourScheme ("void", 2), findColourScheme ("void"));
    EXPECT_EQ (findColourScheme (""), -1);
}
} // namespace
