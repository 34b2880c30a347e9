#pragma once

#include "dsp/VectorPath.h"

namespace qfn::test
{
/** Makes the sample loops take one VectorPath for the life of the object and puts the previous one
    back afterwards. path() says which one runs: the fused path falls back to the baseline on a
    processor without AVX2 and FMA. */
class ScopedVectorPath
{
public:
    explicit ScopedVectorPath (qfn::dsp::VectorPath::Path path)
        : previous (qfn::dsp::VectorPath::active()), inUse (qfn::dsp::VectorPath::force (path)) {}

    ~ScopedVectorPath() { qfn::dsp::VectorPath::force (previous); }

    ScopedVectorPath (const ScopedVectorPath&) = delete;
    ScopedVectorPath& operator= (const ScopedVectorPath&) = delete;

    qfn::dsp::VectorPath::Path path() const noexcept { return inUse; }

private:
    qfn::dsp::VectorPath::Path previous, inUse;
};
} // namespace qfn::test
