// The typed-value field every control opens, and the rule for when it may be deleted.

#include "ui/controls/TypedValueEntry.h"

#include "ui/controls/KnubTypefaces.h"

namespace qfn
{
namespace
{
/** Stops a field that is leaving from calling back (losing the focus reports a focus loss). */
void detachCallbacks (juce::TextEditor& field)
{
    field.onReturnKey = nullptr;
    field.onEscapeKey = nullptr;
    field.onFocusLost = nullptr;
}

void applyColours (juce::TextEditor& field, const TypedValueEntry::Options& options)
{
    const auto set = [&field] (int id, const std::optional<juce::Colour>& colour) {
        if (colour.has_value())
            field.setColour (id, *colour);
    };
    set (juce::TextEditor::backgroundColourId, options.background);
    set (juce::TextEditor::textColourId, options.text);
    set (juce::TextEditor::highlightColourId, options.highlight);
    set (juce::TextEditor::highlightedTextColourId, options.highlightedText);
    set (juce::TextEditor::outlineColourId, options.outline);
    set (juce::TextEditor::focusedOutlineColourId, options.focusedOutline);
    set (juce::CaretComponent::caretColourId, options.caret);
}
} // namespace

TypedValueEntry::Options TypedValueEntry::frequencyBox (const ColourScheme& scheme, int fieldHeight)
{
    constexpr int fontInset = 4;     // px between the field's height and the font's
    constexpr float minimumFont = 9.0f;

    Options options;
    options.font = getUiFontBold (std::max ((float) (fieldHeight - fontInset), minimumFont));
    options.allowedCharacters = "0123456789.,kKhHzZ ";
    options.background = scheme.bg;
    options.text = scheme.primary;
    options.highlight = scheme.primary.withAlpha ((juce::uint8) 0x4C);
    options.highlightedText = scheme.text;
    options.outline = scheme.primary.withAlpha ((juce::uint8) 0x73);
    options.focusedOutline = scheme.primary.withAlpha ((juce::uint8) 0xBF);
    options.caret = scheme.primary;
    return options;
}

juce::Rectangle<int> TypedValueEntry::fittedInside (juce::Rectangle<int> anchor, juce::Rectangle<int> area) noexcept
{
    const auto width = std::min (area.getWidth(), anchor.getWidth());
    const auto height = std::min (area.getHeight(), anchor.getHeight());
    const auto x = juce::jlimit (area.getX(), area.getX() + std::max (area.getWidth() - anchor.getWidth(), 0), anchor.getX());
    const auto y = juce::jlimit (area.getY(), area.getY() + std::max (area.getHeight() - anchor.getHeight(), 0), anchor.getY());
    return { x, y, width, height };
}

TypedValueEntry::~TypedValueEntry()
{
    committer.reset();
    claim.reset();
    if (field != nullptr)
    {
        detachCallbacks (*field);
        field.reset(); // the owner is going: nothing of ours is on the stack
    }
}

void TypedValueEntry::open (juce::Component& newOwner, juce::Rectangle<int> bounds, const juce::String& text,
                            const Options& options, std::function<void (const juce::String&)> commitCallback)
{
    cancel();

    owner = &newOwner;
    onCommit = std::move (commitCallback);
    openingText = text;

    field = std::make_unique<juce::TextEditor>();
    auto& f = *field;
    newOwner.addAndMakeVisible (f);
    f.setBounds (bounds);
    if (! options.transform.isIdentity())
        f.setTransform (options.transform);

    // Font and colours before the text: the field gives them to text inserted afterwards.
    f.setFont (options.font);
    applyColours (f, options);
    f.setJustification (options.justification);
    f.setIndents (options.leftIndent, options.topIndent);
    f.setBorder (juce::BorderSize<int> (0));
    f.setInputRestrictions (options.maxLength, options.allowedCharacters);
    f.setText (text, false);
    f.selectAll();

    f.onReturnKey = [this] { commit(); };
    f.onFocusLost = [this] {
        if (claim == nullptr || ! claim->takeBackAfterLoss())
            commit();
    };
    f.onEscapeKey = [this] { cancel(); };

    claim = std::make_unique<KeyboardClaim> (f); // takes the focus

    // The committer posts its call, so by the time it runs the owner (and this entry) may be gone.
    committer = std::make_unique<OutsideClickCommitter> (f, [this, safeOwner = owner] {
        if (safeOwner != nullptr)
            commit();
    });
}

void TypedValueEntry::commit()
{
    if (field == nullptr)
        return;

    const auto text = field->getText();
    auto callback = text != openingText ? std::move (onCommit) : nullptr;
    close();

    if (callback)
        callback (text); // last: it may delete the owner, and this entry with it
}

void TypedValueEntry::cancel()
{
    if (field != nullptr)
        close();
}

void TypedValueEntry::recolour (const Options& options)
{
    if (field == nullptr)
        return;

    applyColours (*field, options);
    if (options.text.has_value())
        field->applyColourToAllText (*options.text, true);
}

void TypedValueEntry::close()
{
    committer.reset();
    claim.reset();
    detachCallbacks (*field);

    // This may run inside the field's own key or focus callback: take it off the owner now and
    // delete it from a later message.
    std::shared_ptr<juce::TextEditor> leaving (field.release());
    if (auto* parent = leaving->getParentComponent())
        parent->removeChildComponent (leaving.get());
    juce::MessageManager::callAsync ([leaving]() mutable { leaving.reset(); });

    onCommit = nullptr;
    openingText = {};

    if (owner != nullptr)
        owner->repaint();
}
} // namespace qfn
