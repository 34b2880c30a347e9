#pragma once

#include <array>

namespace qfn
{
/** One row of the tempo-division table of the synchronised SHIFT mode. */
struct SyncDivision
{
    const char* label; // as shown on the knob, e.g. "1/8T"
    float beats;       // length of one shift cycle in quarter notes
};

/** The divisions that the SHIFT knob selects in sync mode, from the centre (64) outwards. Within
    each note value the order is dotted, straight, triplet, so the lengths do not fall monotonically. */
inline constexpr std::array<SyncDivision, 19> syncDivisions { {
    { "4 BAR", 16.0f },
    { "2 BAR", 8.0f },
    { "1 BAR", 4.0f },
    { "1/2.", 3.0f },
    { "1/2", 2.0f },
    { "1/2T", 1.3333334f },
    { "1/4.", 1.5f },
    { "1/4", 1.0f },
    { "1/4T", 0.6666667f },
    { "1/8.", 0.75f },
    { "1/8", 0.5f },
    { "1/8T", 0.33333334f },
    { "1/16.", 0.375f },
    { "1/16", 0.25f },
    { "1/16T", 0.16666667f },
    { "1/32.", 0.1875f },
    { "1/32", 0.125f },
    { "1/32T", 0.083333336f },
    { "1/64", 0.0625f },
} };

// The SHIFT knob runs from 0 to 127 with 64 meaning no shift; 63 units either side span the full
// range. All of these are pure and safe on any thread.

/** The SHIFT knob position that means no shift. */
inline constexpr float shiftKnobCentre = 64.0f;

/** The free-running shift of a knob value in Hz, -1000..+1000 (knob 0 and 1 both give -1000). */
float shiftKnobToHz (float knob) noexcept;

/** True when the knob value means no shift: |shiftKnobToHz (knob)| < 0.5 Hz. */
bool isShiftOff (float knob) noexcept;

/** The knob value (0..127) for a frequency in Hz; frequencies beyond +-1000 Hz reach the ends. */
float hzToShiftKnob (float hz) noexcept;

/** The row of syncDivisions (0..18) that a knob value selects in sync mode. Only the distance from
    64 counts: row i covers distances in [63 i / 19, 63 (i + 1) / 19). */
int shiftKnobToDivisionIndex (float knob) noexcept;

/** The division at the index, with the index clamped to 0..18. */
const SyncDivision& syncDivisionAt (int index) noexcept;
} // namespace qfn
