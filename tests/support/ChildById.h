#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace qfn::test
{
/** The component with `componentId` among `parent`'s children, else among their children, and so
    on down (nearest first); null when there is none. */
inline juce::Component* findDescendantWithId (const juce::Component& parent, const juce::String& componentId)
{
    if (auto* child = parent.findChildWithID (componentId))
        return child;
    for (auto* child : parent.getChildren())
        if (auto* found = findDescendantWithId (*child, componentId))
            return found;
    return nullptr;
}

/** `parent`'s child with `componentId` (or, where a section keeps it on a layer of its own, that
    child's), as the type it must have; throws when there is none. */
template <typename Child>
Child& childOf (const juce::Component& parent, const juce::String& componentId)
{
    auto* found = dynamic_cast<Child*> (findDescendantWithId (parent, componentId));
    if (found == nullptr)
        throw std::runtime_error ("no child " + componentId.toStdString());
    return *found;
}
} // namespace qfn::test
