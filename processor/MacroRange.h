// The travel of the macro knobs in knob units, shared by the parameters, the signal path and the editor.

#pragma once

namespace qfn
{
/** The top of the travel of the macro knobs (KNUB, FUZZ, WIDE, DISP) and of SHIFT: each runs from 0 to
    macroMaximum knob units. A knob's fraction of full travel is its value / macroMaximum. */
inline constexpr float macroMaximum = 127.0f;
} // namespace qfn
