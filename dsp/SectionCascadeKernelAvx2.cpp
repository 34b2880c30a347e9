// Built with AVX2 and FMA enabled and floating-point contraction on (see CMakeLists.txt), and run only
// where VectorPath finds the processor has them. Everything compiled here belongs to this file's
// own tag type; see dsp/SectionCascadeKernel.h.
#include "dsp/SectionCascadeKernel.h"

namespace qfn::dsp::sectionCascade
{
namespace
{
struct Avx2FmaBuild
{
    static constexpr bool outputFromStates = true;
};
} // namespace

void runAvx2Fma (StagePair* pairs, int numPairs, float* first, float* second, int numSamples) noexcept
{
    runAnyChain<Avx2FmaBuild> (pairs, numPairs, first, second, numSamples);
}
} // namespace qfn::dsp::sectionCascade
