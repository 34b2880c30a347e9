#include <benchmark/benchmark.h>

#include "dsp/AllPassCascade.h"
#include "dsp/VectorPath.h"
#include "support/Signals.h"

#include <cmath>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int chunk = 32; // the disperser designs its stages once per 32 samples

/** The all-pass chain as the disperser drives it with its envelope on: 72 stages, every one of them
    given a new design before each 32-sample chunk, so that every stage glides all the time. Arguments:
    the path (0 baseline, 1 AVX2 + FMA) and whether the designs move (1) or stay put (0). */
void allPassCascadeChunks (benchmark::State& state)
{
    const auto path = state.range (0) == 0 ? qfn::dsp::VectorPath::baseline : qfn::dsp::VectorPath::avx2Fma;
    if (qfn::dsp::VectorPath::force (path) != path)
    {
        state.SkipWithError ("this processor has no AVX2 and FMA");
        return;
    }

    const auto moving = state.range (1) != 0;
    qfn::dsp::AllPassCascade cascade;
    cascade.prepare (benchRate);
    auto buffer = qfn::test::noise (chunk, 2, 3, 0.5f);
    int chunks = 0;

    for (auto _ : state)
    {
        const auto sweep = moving ? 1.0f + 0.5f * std::sin (0.01f * (float) chunks) : 1.0f;
        for (int s = 0; s < qfn::dsp::AllPassCascade::maxStages; ++s)
            cascade.setStage (s, sweep * (70.0f + 60.0f * (float) s), 2.0f);

        cascade.process (qfn::dsp::AllPassCascade::maxStages, buffer.getWritePointer (0), buffer.getWritePointer (1), chunk);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++chunks;
    }

    state.SetItemsProcessed (state.iterations() * chunk);
    qfn::dsp::VectorPath::force (qfn::dsp::VectorPath::detected());
}
} // namespace

BENCHMARK (allPassCascadeChunks)->ArgNames ({ "avx2", "moving" })->ArgsProduct ({ { 0, 1 }, { 0, 1 } });
