#pragma once

#include <cstddef>

namespace qfn::test
{
/** Counts heap allocations made on the calling thread while the guard is alive. The test program
    replaces the global operator new and malloc family to feed it; other threads are not counted. */
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    /** Allocations seen on this thread since the guard was made. */
    std::size_t count() const noexcept;

private:
    std::size_t startCount;
};
} // namespace qfn::test
