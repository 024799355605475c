#pragma once

namespace vorlund::test
{

// Counts heap allocations and frees made by the calling thread while an
// instance lives: global operator new/delete and the C allocator, which JUCE's
// own buffers use, are both replaced in this test binary (under
// AddressSanitizer, its allocator's hooks count them instead).
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    long allocations() const noexcept;
    long frees() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};

} // namespace vorlund::test
