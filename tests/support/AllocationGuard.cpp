#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

// Under AddressSanitizer or ThreadSanitizer the sanitizer's interceptors own malloc: memory taken
// from glibc's own allocator would bypass them. GCC says so with __SANITIZE_*__, clang 14 only
// through __has_feature.
#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define KNUB_CLANG_SANITIZER 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__) || defined (KNUB_CLANG_SANITIZER)
 #define KNUB_SANITIZER_OWNS_MALLOC 1
#else
 #define KNUB_SANITIZER_OWNS_MALLOC 0
extern "C" void* __libc_malloc (std::size_t);
#endif

namespace
{
thread_local std::size_t allocationsOnThisThread = 0;
thread_local int activeGuards = 0;

void noteAllocation() noexcept
{
    if (activeGuards > 0)
        ++allocationsOnThisThread;
}

#if KNUB_SANITIZER_OWNS_MALLOC
void* rawAllocate (std::size_t size) { return std::malloc (size); }
#else
// Past the counting malloc below, so that one new counts once.
void* rawAllocate (std::size_t size) { return __libc_malloc (size); }
#endif

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* p = rawAllocate (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace qfn::test
{
AllocationGuard::AllocationGuard() noexcept : startCount (allocationsOnThisThread) { ++activeGuards; }
AllocationGuard::~AllocationGuard() { --activeGuards; }
std::size_t AllocationGuard::count() const noexcept { return allocationsOnThisThread - startCount; }
} // namespace qfn::test

// Replacements of the global allocation functions: every form of new counts while a guard lives.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
#if ! defined (__cpp_sized_deallocation)
// The sized forms, which <new> declares only where sized deallocation is on (a compiler may leave it
// off by default); defined below all the same, for code built with it on.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if ! KNUB_SANITIZER_OWNS_MALLOC
// The framework's heap blocks call malloc and realloc directly, so those are counted too (through
// glibc's own entry points). Under a sanitizer only new is counted.
extern "C"
{
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
}
#endif
