#include "dsp/VectorPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace qfn::dsp
{
namespace
{
bool probeAvx2Fma() noexcept
{
#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __builtin_cpu_init(); // may run before the constructors that normally set up the feature table
    // The compiler's probe checks the processor's feature bits and that the operating system saves
    // the AVX registers (OSXSAVE and XCR0).
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

VectorPath::Path startingPath() noexcept
{
    if (! probeAvx2Fma())
        return VectorPath::baseline;

    if (const char* requested = std::getenv ("KNUB_VECTOR_PATH"))
        if (std::strcmp (requested, "baseline") == 0)
            return VectorPath::baseline;

    return VectorPath::avx2Fma;
}

const bool hasAvx2Fma = probeAvx2Fma();
const VectorPath::Path startPath = startingPath();
std::atomic<int> activePath { startPath };
} // namespace

bool VectorPath::processorHasAvx2Fma() noexcept { return hasAvx2Fma; }

VectorPath::Path VectorPath::active() noexcept { return (Path) activePath.load (std::memory_order_relaxed); }

VectorPath::Path VectorPath::force (Path path) noexcept
{
    const auto usable = (path == avx2Fma && hasAvx2Fma) ? avx2Fma : baseline;
    activePath.store (usable, std::memory_order_relaxed);
    return usable;
}

VectorPath::Path VectorPath::detected() noexcept { return startPath; }
} // namespace qfn::dsp
