// Committing an open field when the mouse goes down outside it, but never on the press that opened it.

#include "ui/controls/OutsideClickCommitter.h"

namespace qfn
{
OutsideClickCommitter::OutsideClickCommitter (juce::Component& targetField, std::function<void()> commit)
    : target (&targetField), onCommit (std::move (commit)), targetAlive (&targetField), creationTime (newestMouseDownTime())
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

OutsideClickCommitter::~OutsideClickCommitter()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

juce::Time OutsideClickCommitter::newestMouseDownTime()
{
    juce::Time newest;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        newest = std::max (newest, source.getLastMouseDownTime());
    return newest;
}

void OutsideClickCommitter::mouseDown (const juce::MouseEvent& event)
{
    // A target deleted out of order has nothing left to commit.
    if (! onCommit || targetAlive == nullptr)
        return;

    // The press that opened the field (delivered to global listeners after the handler that made
    // this committer) and anything older.
    if (event.eventTime <= creationTime)
        return;

    const auto targetOnScreen = target->getScreenBounds();
    const auto clickOnScreen = event.eventComponent != nullptr ? event.eventComponent->localPointToGlobal (event.getPosition())
                                                               : event.getPosition();

    if (targetOnScreen.contains (clickOnScreen)) // left and top edges inside, right and bottom outside
        return;

    juce::MessageManager::callAsync (onCommit);
}
} // namespace qfn
