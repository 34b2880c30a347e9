#pragma once

#include "presets/ColourScheme.h"

#include <optional>
#include <vector>

namespace qfn
{
/** The process-wide list of colour schemes: the six built-in schemes, then the user's scheme files.

    Entries are only ever appended, and an entry never moves once added, so a reference or pointer
    from colourSchemeAt() stays valid for the life of the process. All functions are safe to call
    from any thread; the built-in schemes are added once even when asked for concurrently.

    What a scheme carries, and where it comes from:
    - its name and thirteen colours: a built-in scheme's row in the registry's table; a user file;
    - its four accents (ColourScheme::accents, by AccentRole): a built-in row states the fixed ones
      and marks the others `fromPrimary`; every accent without a fixed colour, and every accent of a
      user scheme, is derivedAccent() of the scheme's primary, computed once when the scheme is
      made or read;
    - how its mark is painted (ColourScheme::mark): stated by a built-in row; a user scheme paints
      it as the scheme it is named after does, ignoring case (else in one colour);
    - its glass (ColourScheme::glass): none on a light scheme, the sheen on a dark one.
    The editor's controls read all of this from the scheme their look-and-feel shows and never ask
    for a scheme by name, so a new built-in scheme is one row of that table. */

/** Appends a scheme. */
void addColourScheme (ColourScheme scheme);

/** The number of schemes in the registry. */
int colourSchemeCount();

/** The scheme at `index` clamped to [0, count - 1]. Builds the built-in schemes first when the
    registry is still empty, so it always has an entry to return. */
const ColourScheme& colourSchemeAt (int index);

/** Appends the six built-in schemes "RELAY", "VOID", "HEAT", "GLACIER", "MARIGOLD" and "PRISM", the
    first time it is called in the process; later calls do nothing. */
void buildColourSchemes();

/** The index of the scheme named exactly `name`; else of the first scheme whose name equals it
    ignoring case; -1 for an empty name or when none matches. */
int findColourScheme (const juce::String& name);

/** The registry index for a stored scheme: the scheme findColourScheme() gives for `name`; else, for a
    `legacyIndex` of 0..3, the scheme named "RELAY", "NAUTICA", "HEAT" or "VOID" when it exists;
    else 0. */
int restoreColourScheme (const juce::String& name, int legacyIndex);

/** <roaming>/<makerName>/<productName>/Themes (the maker's folder is skipped when its name is
    empty); the empty path when the roaming folder is unknown. Never created. */
juce::File themesDirectory (const juce::String& productName, const juce::String& makerName);

/** Reads the user schemes of `folder` (readUserColourSchemes()) and appends each one whose name no
    scheme in the registry has exactly, in that order. So a user scheme never hides a built-in one
    or an earlier one of the same name, a scheme read once stays as it was read, and a file added to
    the folder later is found by the next call. Builds the built-in schemes first, since user
    schemes take their missing colours from entry 0. The processor calls it before it resolves the
    stored scheme name, and each editor when it opens. */
void loadUserColourSchemes (const juce::File& folder);

/** The valid user schemes of the files in `folder` whose extension is ".xml" in any letter case (not
    recursive), in the order of their file names; files that are larger than 1 MiB, do not parse or
    hold no scheme are skipped. */
std::vector<ColourScheme> readUserColourSchemes (const juce::File& folder);

/** Scheme names are stored as plain text in settings and states: at most this many characters. */
constexpr int maxColourSchemeNameLength = 64;

/** True for a name a scheme may have: 1 to maxColourSchemeNameLength characters, none of them '<',
    '&' or a control character. */
bool isValidColourSchemeName (const juce::String& name);

/** One user scheme from a file's document element: root "scheme" (any case) with a "name"
    attribute that isValidColourSchemeName() accepts; "color" children (any case) with a "name" that is one of the thirteen keys
    (case-sensitive) and a colour text "value". Missing or invalid colours keep registry entry 0's
    colours; the accents, mark and glass follow from the result as described above. Nothing when
    the element is not a scheme, has no valid name, or the registry is empty. */
std::optional<ColourScheme> parseColourSchemeXml (const juce::XmlElement& element);
} // namespace qfn
