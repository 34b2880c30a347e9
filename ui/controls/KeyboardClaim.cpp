// An open text field's hold on its window's keys, whatever the order of the window system's focus events.

#include "ui/controls/KeyboardClaim.h"

#include <algorithm>
#include <vector>

namespace qfn
{
namespace
{
/** The claims standing now, oldest first. */
std::vector<const KeyboardClaim*>& standingClaims()
{
    static std::vector<const KeyboardClaim*> claims;
    return claims;
}

bool isOnOrInside (const juce::Component* component, const juce::Component* area)
{
    return component != nullptr && area != nullptr && (component == area || area->isParentOf (component));
}
} // namespace

KeyboardClaim::KeyboardClaim (juce::Component& field, juce::Component& claimScope)
    : holder (&field), scope (&claimScope), window (field.getTopLevelComponent())
{
    jassert (isOnOrInside (&field, &claimScope));
    jassert (field.isShowing());

    standingClaims().push_back (this);
    window->addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    holder->grabKeyboardFocus();
}

KeyboardClaim::~KeyboardClaim()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (window != nullptr)
        window->removeKeyListener (this);

    auto& claims = standingClaims();
    claims.erase (std::remove (claims.begin(), claims.end(), this), claims.end());
}

bool KeyboardClaim::hasFocus() const
{
    return isOnOrInside (juce::Component::getCurrentlyFocusedComponent(), scope);
}

void KeyboardClaim::takesNoFocus (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

bool KeyboardClaim::takeBackAfterLoss()
{
    if (hasFocus())
        return true;

    if (! isActive() || ! isElsewhereInWindow (juce::Component::getCurrentlyFocusedComponent()))
        return false;

    holder->grabKeyboardFocus();
    return hasFocus();
}

bool KeyboardClaim::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Reaching the window's top unused, the key went past no field of ours.
    if (! isActive() || hasFocus())
        return false;

    holder->grabKeyboardFocus();
    if (! hasFocus())
        return false; // the window system has not given the window the focus: nothing can take keys

    // The key starts again from the holder, so it takes the path any typed key takes.
    auto* peer = holder->getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

void KeyboardClaim::globalFocusChanged (juce::Component* focusedComponent)
{
    if (isActive() && isElsewhereInWindow (focusedComponent))
        holder->grabKeyboardFocus();
}

bool KeyboardClaim::isActive() const
{
    const auto& claims = standingClaims();
    return ! claims.empty() && claims.back() == this && holder != nullptr && holder->isShowing()
           && ! holder->isCurrentlyBlockedByAnotherModalComponent();
}

bool KeyboardClaim::isElsewhereInWindow (const juce::Component* focused) const
{
    return isOnOrInside (focused, window) && ! isOnOrInside (focused, scope);
}
} // namespace qfn
