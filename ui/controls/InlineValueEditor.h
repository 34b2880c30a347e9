#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/OutsideClickCommitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A typed-frequency field that a control embeds by value: open() shows a small text field over
    the control; Return, a focus loss or a click anywhere outside the field commits, and the
    control's callback receives the full text later on the message thread, once, and only while the
    control still exists, and only when the text differs from the one the field opened with (an
    untouched field writes nothing). Escape, a new open() or the control's destruction close the field without
    a commit. After every close the control is repainted. The record must live inside (or at least
    as long as) the owner component passed to open(). */
struct InlineValueEditor
{
    InlineValueEditor() = default;
    ~InlineValueEditor();

    /** Opens a field as a child of `owner` at `anchor` (owner coordinates; moved inside the owner and
        shrunk to it when larger) holding `text`, all selected, in the colours of `scheme` (not
        null). An open field is discarded first, without a commit. */
    void open (juce::Component& owner, juce::Rectangle<int> anchor, const juce::String& text,
               const ColourScheme* scheme, std::function<void (const juce::String&)> onCommit);

    /** Closes the open field (nothing when none is open): with `commit`, posts the owner's callback
        with the field's text; either way posts a repaint of the owner. The field itself is deleted
        by that posted message, so it outlives its own key or focus callback. Called by the field
        and by the committer; owners do not call it. */
    void close (juce::Component::SafePointer<juce::Component> owner, bool commit);

    /** The characters a field accepts: digits, decimal marks, the letters of "khz" and blanks. */
    static constexpr const char* allowedCharacters = "0123456789.,kKhHzZ ";

    std::unique_ptr<juce::TextEditor> editor;           // the open field, or null
    std::unique_ptr<OutsideClickCommitter> committer;   // commits the field on an outside click
    std::function<void (const juce::String&)> onCommit; // the owner's commit callback
    juce::String openingText;                           // the text the open field started with

private:
    void discardOpenField();

    JUCE_DECLARE_NON_COPYABLE (InlineValueEditor)
};
