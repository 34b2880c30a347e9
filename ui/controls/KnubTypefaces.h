#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace qfn
{
/** The editor's four embedded typefaces, built from the font resources once and shared by every
    editor of the process. The record lives while someone holds a strong reference (the
    look-and-feel holds one for each open editor); the first request after the last reference is
    dropped builds it again. A field is null when its font data could not be turned into a
    typeface; the font functions below then fall back to a named system font. */
struct KnubTypefaces
{
    juce::Typeface::Ptr title; // narrow display face for titles, labels and values
    juce::Typeface::Ptr ui;    // bold grotesque for menus, tooltips and small text
    juce::Typeface::Ptr mono;  // bold monospaced face (loaded; nothing draws with it yet)
    juce::Typeface::Ptr brand; // fat rounded face of the maker's wordmark

    /** The live record, built on first use; never null (its fields may be). Any thread. */
    static std::shared_ptr<KnubTypefaces> get();
};

/** A font of `face` at `height`; the style flags are ignored then, as the face carries its own
    weight. With a null face: the system font `fallbackName` at `height` with `styleFlags`. */
juce::Font makeTypefaceFont (juce::Typeface::Ptr face, float height, const char* fallbackName, int styleFlags);

/** The title face at 1.06 x `height` (it reads small at its nominal size); fallback Impact bold. */
juce::Font getTitleFont (float height);

/** The UI face at `height` with extra kerning 0.08; `bold` only matters for the fallback (Arial
    bold or plain), since the UI face is itself a bold cut. */
juce::Font getUiFont (float height, bool bold);

/** getUiFont (height, true). */
juce::Font getUiFontBold (float height);
} // namespace qfn
