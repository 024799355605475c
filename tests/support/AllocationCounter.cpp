#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLUND_COUNT_THROUGH_SANITIZER_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace
{
// Plain thread-locals of the executable: using them allocates nothing.
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void noteFree (void* pointer) noexcept
{
    if (counting && pointer != nullptr)
        ++freeCount;
}
} // namespace

#ifdef VORLUND_COUNT_THROUGH_SANITIZER_HOOKS

// AddressSanitizer owns the allocator and must see every allocation, so the
// counter listens to its hooks instead of replacing the allocator.
namespace
{
void allocationHook (const volatile void*, std::size_t) { noteAllocation(); }
void freeHook (const volatile void* pointer) { noteFree (const_cast<void*> (pointer)); }

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (allocationHook, freeHook);
} // namespace

#else

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();

    if (auto* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    if (auto* pointer = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        noteFree (pointer);
        __libc_free (pointer);
    }
}

// The operators go straight to glibc so that each allocation counts once.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void operator delete (void* pointer) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete[] (void* pointer) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete (void* pointer, std::size_t) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete[] (void* pointer, std::size_t) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete (void* pointer, std::align_val_t) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}

#endif

namespace vorlund::test
{

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    allocationCount = 0;
    freeCount = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = false; }

long ScopedAllocationCounter::allocations() const noexcept { return allocationCount; }
long ScopedAllocationCounter::frees() const noexcept { return freeCount; }

} // namespace vorlund::test
