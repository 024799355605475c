#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorlund
{

// The grid every loudness reading is built on: consecutive 100 ms blocks
// counted from the start. The momentary window is the last 4 blocks, the
// short-term window the last 30, and each 400 ms gating block of integrated
// loudness is a momentary window (a new one every block, overlapping by 75 %).
struct LoudnessBlockGrid
{
    static constexpr int momentaryBlocks = 4;  // 400 ms
    static constexpr int shortTermBlocks = 30; // 3 s
    static constexpr int gatingBlocks = momentaryBlocks;

    // Samples per block: sample rate * 0.1 rounded half away from zero, at least 1.
    static std::int32_t blockLength (double sampleRate) noexcept
    {
        return std::max (1, static_cast<std::int32_t> (std::round (sampleRate * 0.1)));
    }
};

} // namespace vorlund
