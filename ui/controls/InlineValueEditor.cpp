#include "ui/controls/InlineValueEditor.h"

#include "ui/controls/KnubTypefaces.h"

namespace
{
/** Stops a field that is about to be deleted from calling back into its record (deleting a focused
    field reports a focus loss). */
void detachCallbacks (juce::TextEditor& field)
{
    field.onReturnKey = nullptr;
    field.onEscapeKey = nullptr;
    field.onFocusLost = nullptr;
}
} // namespace

InlineValueEditor::~InlineValueEditor()
{
    onCommit = nullptr;
    discardOpenField();
}

void InlineValueEditor::discardOpenField()
{
    committer.reset();

    if (editor != nullptr)
    {
        detachCallbacks (*editor);
        editor.reset();
    }
}

void InlineValueEditor::open (juce::Component& owner, juce::Rectangle<int> anchor, const juce::String& text,
                              const ColourScheme* scheme, std::function<void (const juce::String&)> commitCallback)
{
    jassert (scheme != nullptr); // callers without a scheme pass registry entry 0

    discardOpenField();
    onCommit = std::move (commitCallback);
    openingText = text;

    const auto width = std::min (owner.getWidth(), anchor.getWidth());
    const auto height = std::min (owner.getHeight(), anchor.getHeight());
    const auto x = juce::jlimit (0, std::max (owner.getWidth() - anchor.getWidth(), 0), anchor.getX());
    const auto y = juce::jlimit (0, std::max (owner.getHeight() - anchor.getHeight(), 0), anchor.getY());

    editor = std::make_unique<juce::TextEditor>();
    auto& field = *editor;
    owner.addAndMakeVisible (field);
    field.setBounds (x, y, width, height);

    // Font and colours first: the field applies them to the text it is given afterwards.
    field.setFont (getUiFontBold ((float) std::max (height - 4, 9)));
    field.setColour (juce::TextEditor::backgroundColourId, scheme->bg);
    field.setColour (juce::TextEditor::textColourId, scheme->primary);
    field.setColour (juce::TextEditor::highlightColourId, scheme->primary.withAlpha ((juce::uint8) 0x4C));
    field.setColour (juce::TextEditor::highlightedTextColourId, scheme->text);
    field.setColour (juce::TextEditor::outlineColourId, scheme->primary.withAlpha ((juce::uint8) 0x73));
    field.setColour (juce::TextEditor::focusedOutlineColourId, scheme->primary.withAlpha ((juce::uint8) 0xBF));
    field.setColour (juce::CaretComponent::caretColourId, scheme->primary);
    field.setJustification (juce::Justification::centred);
    field.setIndents (2, 0);
    field.setBorder (juce::BorderSize<int> (0));
    field.setInputRestrictions (0, allowedCharacters);
    field.setText (text, false);
    field.selectAll();

    // Every callback checks the owner first: the record lives inside the owner, so a live owner
    // means a live record.
    const juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    field.onReturnKey = [this, safeOwner] { if (safeOwner != nullptr) close (safeOwner, true); };
    field.onFocusLost = [this, safeOwner] { if (safeOwner != nullptr) close (safeOwner, true); };
    field.onEscapeKey = [this, safeOwner] { if (safeOwner != nullptr) close (safeOwner, false); };

    field.grabKeyboardFocus();

    committer = std::make_unique<OutsideClickCommitter> (field, [this, safeOwner] {
        if (safeOwner != nullptr)
            close (safeOwner, true);
    });
}

void InlineValueEditor::close (juce::Component::SafePointer<juce::Component> owner, bool commit)
{
    if (editor == nullptr)
        return;

    // A field committed as it opened changes nothing: the shown text is rounded, so parsing it
    // back would move the value.
    if (commit && editor->getText() == openingText)
        commit = false;

    const auto text = commit ? editor->getText() : juce::String();
    auto callback = commit ? onCommit : nullptr;

    committer.reset();
    detachCallbacks (*editor);
    std::shared_ptr<juce::TextEditor> field (editor.release()); // deleted by the posted message
    onCommit = nullptr;

    juce::MessageManager::callAsync ([owner, callback, text, field]() mutable {
        if (owner != nullptr && callback)
            callback (text);

        if (owner != nullptr)
            owner->repaint();

        field.reset();
    });
}
