#pragma once

namespace qfn::dsp
{
/** Which build of the vectorised sample loops the process runs.

    The baseline loops use what every x86-64 processor has (SSE2). Where the processor also has
    AVX2 and FMA, a second build of the same loops uses fused multiply-adds: a x b + c rounded once
    instead of twice, so its output differs from the baseline's by rounding (exact zeros stay exact:
    a product that is exactly zero adds exactly nothing either way).

    The choice is one per process, made when the plug-in's code is loaded: the fused build where
    the processor has it, unless the environment variable KNUB_VECTOR_PATH is "baseline". The loops
    read it once per call, so forcing it (for tests and benchmarks) takes effect from the next block. */
class VectorPath
{
public:
    enum Path
    {
        baseline = 0,
        avx2Fma = 1
    };

    /** True when this processor runs AVX2 and FMA instructions (and the operating system keeps their
        registers); always false on other architectures. */
    static bool processorHasAvx2Fma() noexcept;

    /** The path the loops take now. */
    static Path active() noexcept;

    /** Makes every loop take path from the next call on; a path the processor cannot run falls
        back to the baseline. Returns the path now in use. */
    static Path force (Path path) noexcept;

    /** The path the process started with. */
    static Path detected() noexcept;
};
} // namespace qfn::dsp
