#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** A square button of the preset bar: a cut-corner tile in the scheme's panel accent, brightening
    with hover, carrying one of four icons in the primary colour (shuffle arrows, a left or right
    chevron, a floppy disk). Colours come from the look-and-feel's scheme. */
class IconButton : public HoverableButton
{
public:
    enum Kind : int
    {
        shuffle = 0,
        previous = 1,
        next = 2,
        save = 3
    };

    IconButton (Kind iconKind, const juce::String& buttonName);

    /** The icon; fixed at construction. */
    Kind getKind() const noexcept { return kind; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The shuffle icon: three closed outlines drawn in a 24-unit design box. */
    static juce::Path makeShufflePath();

private:
    const Kind kind;
};
} // namespace qfn
