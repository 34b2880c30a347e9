#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/KeyboardClaim.h"
#include "ui/controls/OutsideClickCommitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace qfn
{
/** The text field a control opens over itself to take a typed value. A control keeps one of these
    as a member and opens it as a child of itself; Return, a focus loss or a click anywhere outside
    the field commits, Escape cancels. While open, the field holds its window's keys (KeyboardClaim):
    a focus loss commits only when the focus really left it, not when the window's own focus
    restore took it. A commit whose text is still the one the field opened with
    only closes the field: shown values are rounded, so reading them back would move the value.

    Lifetime: a closed field leaves its owner at once, loses its callbacks and is deleted by a
    later message, never inside its own key or focus callback. The owner's commit callback runs
    after the field has been closed, as the last thing the entry does, so it may open a new field
    or delete the owner. The entry must not outlive its owner; its destructor deletes an open field
    without a commit. Message thread only. */
class TypedValueEntry
{
public:
    /** How a field looks and what it accepts. Colours left unset keep the look-and-feel's. */
    struct Options
    {
        juce::Font font;
        juce::Justification justification { juce::Justification::centred };
        int leftIndent = 2, topIndent = 0;                 // pixels inside the field
        juce::String allowedCharacters;                     // empty: any character
        int maxLength = 0;                                  // characters; 0: no limit
        juce::AffineTransform transform;                    // applied to the field after its bounds
        std::optional<juce::Colour> background, text, highlight, highlightedText, outline, focusedOutline, caret;
    };

    /** The boxed field a graph opens over one of its handles for a typed frequency: the scheme's
        background with a primary outline, a bold font 4 px shorter than the field (at least 9),
        accepting digits, decimal marks, the letters of "khz" and blanks. */
    static Options frequencyBox (const ColourScheme&, int fieldHeight);

    /** `anchor` moved inside `area` and shrunk to it where it is larger. */
    static juce::Rectangle<int> fittedInside (juce::Rectangle<int> anchor, juce::Rectangle<int> area) noexcept;

    TypedValueEntry() = default;
    ~TypedValueEntry();

    /** Opens a field as a child of `owner` at `bounds` (owner coordinates) holding `text`, all
        selected, with the keyboard focus. A field already open is closed first, without a commit.
        `onCommit` receives the changed text once. */
    void open (juce::Component& owner, juce::Rectangle<int> bounds, const juce::String& text, const Options&,
               std::function<void (const juce::String&)> onCommit);

    /** Closes the open field and hands its text to the commit callback when it changed. */
    void commit();

    /** Closes the open field without a commit. */
    void cancel();

    /** Recolours the open field and the text already in it (fonts and geometry stay). */
    void recolour (const Options&);

    bool isOpen() const noexcept { return field != nullptr; }

    /** The open field, or null. */
    juce::TextEditor* getField() const noexcept { return field.get(); }

    /** The text the open field started with (empty when none is open). */
    const juce::String& getOpeningText() const noexcept { return openingText; }

    /** What commits the open field on a click outside it, or null. */
    OutsideClickCommitter* getOutsideClickCommitter() const noexcept { return committer.get(); }

private:
    /** Takes the open field off its owner, detaches it and posts its deletion; repaints the owner. */
    void close();

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::TextEditor> field;
    std::unique_ptr<KeyboardClaim> claim;             // after the field: destroyed first
    std::unique_ptr<OutsideClickCommitter> committer;
    std::function<void (const juce::String&)> onCommit;
    juce::String openingText;

    JUCE_DECLARE_NON_COPYABLE (TypedValueEntry)
};
} // namespace qfn
