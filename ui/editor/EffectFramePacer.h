#pragma once

namespace qfn
{
/** How often the editor's effects advance: at a fixed rate when the user chose one, otherwise at
    the rate the window really manages to paint. In automatic mode it runs a one-second measurement
    every ten seconds, asking for 60 Hz while it counts the paints, and in between paces at 85 % of
    the measured rate (60 Hz when the window kept up to 55 Hz, never below 8 Hz). Times are in
    seconds on the editor's frame clock. Message thread only. */
class EffectFramePacer
{
public:
    /** The seconds between effect frames at `nowSeconds`: 1 / fixedHz when fixedHz is above 0
        (the measurement state stays as it is), else the automatic period, starting or ending a
        measurement when one is due. */
    double period (double nowSeconds, int fixedHz) noexcept;

    /** Counts one paint of the window toward the running measurement. */
    void countPaint() noexcept { ++paintCount; }

    /** Whether a measurement is running. */
    bool isMeasuring() const noexcept { return measuring; }

    static constexpr double measureSeconds = 1.0;
    static constexpr double measureIntervalSeconds = 10.0;
    static constexpr int minimumMeasuredPaints = 4; // fewer paints keep the previous rate

private:
    bool measuring = true;
    double measureStart = 0.0, nextMeasureTime = 0.0; // seconds
    int paintCount = 0;
    double measuredRate = 60.0;                       // Hz
};
} // namespace qfn
