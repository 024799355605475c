#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace vorlund
{

// Linear-to-logarithmic conversions shared by the read-outs and the true-peak
// detector. Anything at or below the threshold reads as the floor, so silence
// never yields minus infinity.
inline constexpr double silenceThreshold = 1.0e-10;
inline constexpr double levelFloorDb = -100.0;

// dBFS of a linear amplitude.
inline double amplitudeToDb (double amplitude) noexcept
{
    return amplitude > silenceThreshold ? 20.0 * std::log10 (amplitude) : levelFloorDb;
}

// LUFS of a K-weighted power (the mean of both lanes' squares summed).
inline double powerToLufs (double power) noexcept
{
    return power > silenceThreshold ? -0.691 + 10.0 * std::log10 (power) : levelFloorDb;
}

// The K-weighted power whose level is the given LUFS; lets gates compare powers
// instead of taking a logarithm per entry.
inline double lufsToPower (double lufs) noexcept { return std::pow (10.0, (lufs + 0.691) / 10.0); }

// An upstream NaN or infinity is measured as silence. Tests the exponent bits,
// so that the check survives builds with relaxed floating-point rules.
inline bool isFiniteSample (float sample) noexcept
{
    return (std::bit_cast<std::uint32_t> (sample) & 0x7f800000u) != 0x7f800000u;
}

} // namespace vorlund
