#pragma once

#include "dsp/Lfo.h"

namespace qfn::dsp
{
/** An LFO's values over a run of samples, for sample loops that read one value per sample.

    A sine LFO's run is computed ahead in one go, its sines four at a time (Lfo::tickBlock()). Any
    other shape ticks sample by sample inside the caller's loop: its step is a short recurrence that
    overlaps the loop's other work there, and would only wait on itself in a loop of its own. Either
    way the values are those tick() gives, in order, provided valueAt() is called once per sample. */
class LfoRun
{
public:
    static constexpr int maxLength = 32;

    /** Starts a run of count samples (1 .. maxLength) of lfo. */
    void start (Lfo& lfo, int count) noexcept
    {
        source = &lfo;
        ahead = lfo.shape == Lfo::sine;
        if (ahead)
            lfo.tickBlock (values, count);
    }

    /** The value for sample i of the run; call once for each i in turn. */
    float valueAt (int i) noexcept { return ahead ? values[i] : source->tick(); }

private:
    Lfo* source = nullptr;
    bool ahead = false;
    float values[maxLength];
};
} // namespace qfn::dsp
