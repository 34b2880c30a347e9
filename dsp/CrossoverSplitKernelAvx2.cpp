// Built with AVX2 and FMA enabled and floating-point contraction on (see CMakeLists.txt), and run only
// where VectorPath finds the processor has them. Everything compiled here belongs to this file's
// own tag type; see dsp/CrossoverSplitKernel.h.
#include "dsp/CrossoverSplitKernel.h"

namespace qfn::dsp::crossoverSplit
{
namespace
{
struct Avx2FmaBuild
{
};
} // namespace

void runAvx2Fma (Splitter& splitter, const float* left, const float* right, Lanes* leftFrames, Lanes* rightFrames,
                 int numSamples) noexcept
{
    runEither<Avx2FmaBuild> (splitter, left, right, leftFrames, rightFrames, numSamples);
}
} // namespace qfn::dsp::crossoverSplit
