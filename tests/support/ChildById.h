#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace qfn::test
{
/** `parent`'s child with `componentId`, as the type it must have; throws when there is none. */
template <typename Child>
Child& childOf (const juce::Component& parent, const juce::String& componentId)
{
    auto* found = dynamic_cast<Child*> (parent.findChildWithID (componentId));
    if (found == nullptr)
        throw std::runtime_error ("no child " + componentId.toStdString());
    return *found;
}
} // namespace qfn::test
