#pragma once

namespace qfn
{
/** How hot the macro display runs, without drawing: the macro value the display shows (eased a
    quarter of the way toward the knob each frame), the heat of the macro above 40 % of its range
    and an envelope of the output level (instant rise, 0.15 s fall) that scales that heat for the
    effects. The editor advances it once per frame; values are 0..1, times in seconds. */
class MacroHeat
{
public:
    static constexpr float heatStart = 0.4f;             // the macro heats up above 40 %
    static constexpr float levelEnvelopeSeconds = 0.15f; // fall time constant
    static constexpr float levelEnvelopeSnap = 0.0005f;
    static constexpr float levelFloorDb = -60.0f;        // the envelope's 0
    static constexpr float macroSmoothing = 0.25f;       // fraction of the remaining distance per frame
    static constexpr float macroSnap = 0.0005f;

    /** One frame of `dt` seconds with the macro at `macro` (0..1) and the output at `outputGain`
        (linear). While bypassed the heat and the envelope are 0; the shown macro eases on. */
    void advance (float dt, float macro, bool bypassed, float outputGain) noexcept;

    /** Shows `macro` at once, without easing (the display may be given values outside 0..1; it
        clamps them when it draws). */
    void showMacro (float macro) noexcept { shownMacro = macro; }

    /** The macro value the display shows. */
    float getShownMacro() const noexcept { return shownMacro; }

    /** The macro's heat before the level envelope: 0 up to 40 %, rising to 1 at the top. */
    float getRawHeat() const noexcept { return rawHeat; }

    /** The heat scaled by the output level envelope: what drives the effects. */
    float getHeat() const noexcept { return heat; }

    /** The output level envelope: -60 dB and below 0, 0 dB and above 1. */
    float getLevelEnvelope() const noexcept { return levelEnvelope; }

private:
    float shownMacro = 0.0f;
    float rawHeat = 0.0f;
    float heat = 0.0f;
    float levelEnvelope = 1.0f;
};
} // namespace qfn
