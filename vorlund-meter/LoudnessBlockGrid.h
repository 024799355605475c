#pragma once

namespace vorlund::analyzer
{

inline constexpr int momentaryBlocks = 4;
inline constexpr int shortTermBlocks = 30;

// The hop of the fine maxima: the largest divisor of the engine's 100 ms
// block length that is at most a tenth of it (10 ms at the usual rates), so
// that every fine window is exactly as long as the engine's.
inline int fineHopLength (int blockLength) noexcept
{
    for (int hop = blockLength / 10; hop > 1; --hop)
        if (blockLength % hop == 0)
            return hop;
    return 1;
}

} // namespace vorlund::analyzer
