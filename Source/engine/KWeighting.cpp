#include "KWeighting.h"

#include <cmath>

namespace vorlund
{

BiquadCoefficients KWeighting::designPreFilter (double sampleRate) noexcept
{
    // High shelf of +4 dB above about 1.7 kHz: the acoustic effect of the head.
    const auto k = std::tan (5284.078578647628 / sampleRate); // tan (pi * 1681.974450955533 / fs)
    constexpr double q = 0.7071752369554196;
    constexpr double vh = 1.5848647011308556; // 3.999843853973347 dB
    constexpr double vb = 1.2587209302325617; // vh ^ 0.4996667741545416
    const auto a0 = 1.0 + k / q + k * k;

    BiquadCoefficients c;
    c.b0 = (vh + vb * k / q + k * k) / a0;
    c.b1 = 2.0 * (k * k - vh) / a0;
    c.b2 = (vh - vb * k / q + k * k) / a0;
    c.a1 = 2.0 * (k * k - 1.0) / a0;
    c.a2 = (1.0 - k / q + k * k) / a0;
    return c;
}

BiquadCoefficients KWeighting::designRlbFilter (double sampleRate) noexcept
{
    // High-pass near 38 Hz (the revised low-frequency B curve). Its numerator
    // stays unnormalised, as in the BS.1770 table.
    const auto k = std::tan (119.8061151453059 / sampleRate); // tan (pi * 38.13547087602444 / fs)
    constexpr double q = 0.5003270373238773;
    const auto d = 1.0 + k / q + k * k;

    BiquadCoefficients c;
    c.b0 = 1.0;
    c.b1 = -2.0;
    c.b2 = 1.0;
    c.a1 = 2.0 * (k * k - 1.0) / d;
    c.a2 = (1.0 - k / q + k * k) / d;
    return c;
}

} // namespace vorlund
