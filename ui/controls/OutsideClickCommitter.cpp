#include "ui/controls/OutsideClickCommitter.h"

OutsideClickCommitter::OutsideClickCommitter (juce::Component& targetField, std::function<void()> commit)
    : target (&targetField), onCommit (std::move (commit)), targetAlive (&targetField)
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

OutsideClickCommitter::~OutsideClickCommitter()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void OutsideClickCommitter::mouseDown (const juce::MouseEvent& event)
{
    // A target deleted out of order has nothing left to commit.
    if (! onCommit || targetAlive == nullptr)
        return;

    const auto targetOnScreen = target->getScreenBounds();
    const auto clickOnScreen = event.eventComponent != nullptr ? event.eventComponent->localPointToGlobal (event.getPosition())
                                                               : event.getPosition();

    if (targetOnScreen.contains (clickOnScreen)) // left and top edges inside, right and bottom outside
        return;

    juce::MessageManager::callAsync (onCommit);
}
