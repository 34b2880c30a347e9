// What the SHIFT knob means: a shift in Hz with an off zone at the centre, or a tempo division in sync mode.

#include "processor/ShiftControl.h"

#include "processor/MacroRange.h"
#include <algorithm>
#include <cmath>

namespace qfn
{
namespace
{
constexpr float knobSpan = 63.0f;      // knob units from the centre to either end
constexpr float maximumShiftHz = 1000.0f;
constexpr float offThresholdHz = 0.5f; // below this the shifter would only drift: treat as off
constexpr int numDivisions = (int) syncDivisions.size();
} // namespace

float shiftKnobToHz (float knob) noexcept
{
    const auto x = std::clamp ((knob - shiftKnobCentre) / knobSpan, -1.0f, 1.0f);
    return x * maximumShiftHz;
}

bool isShiftOff (float knob) noexcept
{
    return std::abs (shiftKnobToHz (knob)) < offThresholdHz;
}

float hzToShiftKnob (float hz) noexcept
{
    const auto x = std::clamp (hz / maximumShiftHz, -1.0f, 1.0f);
    return std::clamp (x * knobSpan + shiftKnobCentre, 0.0f, qfn::macroMaximum);
}

int shiftKnobToDivisionIndex (float knob) noexcept
{
    const auto distance = std::min (std::abs (knob - shiftKnobCentre) / knobSpan, 1.0f);
    if (std::isnan (distance))
        return 0; // a float-to-int conversion of NaN is undefined
    return std::clamp ((int) (distance * (float) numDivisions), 0, numDivisions - 1);
}

const SyncDivision& syncDivisionAt (int index) noexcept
{
    return syncDivisions[(size_t) std::clamp (index, 0, numDivisions - 1)];
}
} // namespace qfn
