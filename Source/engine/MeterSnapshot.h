#pragma once

#include "LoudnessBlockGrid.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlund
{

// The live readings, written in place by the audio thread and read in place by
// the editor (or any other reader thread). It holds raw linear quantities; the
// read-outs below turn them into decibels, LUFS and a correlation figure on the
// reader's side.
//
// Sharing: every scalar, ring entry and history entry is one naturally aligned
// word accessed atomically with relaxed ordering, so a reader never sees a torn
// value; no ordering between fields is promised (a read may mix two
// consecutive blocks). The ring fills and the history count are published with
// release ordering after the entries they cover, and read with acquire
// ordering. The over counter is sequentially consistent. No lock anywhere.
//
// Writers: the engine (audio thread, and its prepare), plus resetPeakHold()
// from the reader's thread. The vectors are sized once, at the engine's first
// prepare, and their storage never moves afterwards.
struct MeterSnapshot
{
    static constexpr int momentaryRingSize = LoudnessBlockGrid::momentaryBlocks;
    static constexpr int shortTermRingSize = LoudnessBlockGrid::shortTermBlocks;
    static constexpr int gateHistoryCapacity = 36000; // one hour of gating blocks
    static constexpr float floorDb = -100.0f;         // silence, instead of minus infinity
    static constexpr float emptyHoldDb = -200.0f;     // a true-peak hold that holds nothing yet

    // Per lane: exponentially averaged square and peak follower (linear).
    std::array<std::atomic<double>, 2> meanSquare{};
    std::array<std::atomic<double>, 2> peak{};
    // Averaged L*R, L*L and R*R for the correlation.
    std::atomic<double> corrLR{ 0.0 };
    std::atomic<double> corrLL{ 0.0 };
    std::atomic<double> corrRR{ 0.0 };

    // K-weighted powers of the last 100 ms blocks; entries [0, fill) are valid.
    std::vector<double> momentaryBlocks;
    std::vector<double> shortTermBlocks;
    // Powers of the 400 ms gating blocks since prepare; entries [0, gateHistoryCount)
    // are valid. Sized to its full capacity once, so appending never allocates.
    std::vector<double> gateHistory;
    std::atomic<std::int32_t> momentaryFill{ 0 };
    std::atomic<std::int32_t> shortTermFill{ 0 };
    std::atomic<std::int32_t> gateHistoryCount{ 0 };

    // True peak of the last block and its hold, in dBTP.
    std::atomic<float> truePeakDb{ floorDb };
    std::atomic<float> truePeakHoldDb{ emptyHoldDb };
    std::atomic<std::int32_t> overCount{ 0 };
    // Whether the previous measured block was an over; the audio thread's own state.
    std::atomic<bool> overActive{ false };

    // Read-outs: any thread, lock-free, no allocation, always finite.
    float rmsDb (int lane) const noexcept;  // lane 0 or 1; -100 when silent
    float peakDb (int lane) const noexcept; // lane 0 or 1; -100 when silent
    float correlation() const noexcept;     // -1..+1; 0 when either lane is silent
    float momentaryLufs() const noexcept;   // last 400 ms; -100 when silent
    float shortTermLufs() const noexcept;   // last 3 s; -100 when silent
    float integratedLufs() const noexcept;  // gated, since prepare; -100 when nothing passes the gates

    // Clears the true-peak hold and the over counter (the reader's one request).
    void resetPeakHold() noexcept;

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<std::int32_t>::is_always_lock_free);
};

// Relaxed atomic access to a vector entry of the snapshot.
inline double loadEntry (const std::vector<double>& entries, std::size_t index) noexcept
{
    return std::atomic_ref<double> (const_cast<double&> (entries[index])).load (std::memory_order_relaxed);
}

inline void storeEntry (std::vector<double>& entries, std::size_t index, double value) noexcept
{
    std::atomic_ref<double> (entries[index]).store (value, std::memory_order_relaxed);
}

} // namespace vorlund
