// Handing the keyboard focus back to the editor's window after a pop-up menu pick.

#include "ui/controls/MenuFocus.h"

namespace qfn
{
void MenuFocus::returnAfterPick (juce::Component& opener)
{
    if (! opener.isShowing())
        return;

    if (auto* peer = opener.getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
}
} // namespace qfn
