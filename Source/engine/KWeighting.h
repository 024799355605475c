#pragma once

#include <array>

namespace vorlund
{

// A second-order section with a0 = 1.
struct BiquadCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// The two-stage K-weighting of ITU-R BS.1770 (a high shelf, then a high-pass),
// designed for any sample rate from the analogue prototype with a pre-warped
// bilinear transform. Holds the coefficients only: the measuring core keeps
// each channel's filter memory itself and filters in the vector kernels
// (KWeightingKernels), which repeat runSection's operations in its order.
// State and weightedSquares are that filter one stereo sample at a time, the
// plain reference the tests measure the kernels against.
struct KWeighting
{
    // Filter memory, in this order: left shelf z1, z2; left high-pass z1,
    // z2; right shelf z1, z2; right high-pass z1, z2.
    using State = std::array<double, 8>;

    BiquadCoefficients preFilter;
    BiquadCoefficients rlbFilter;

    static BiquadCoefficients designPreFilter (double sampleRate) noexcept;
    static BiquadCoefficients designRlbFilter (double sampleRate) noexcept;

    void design (double sampleRate) noexcept
    {
        preFilter = designPreFilter (sampleRate);
        rlbFilter = designRlbFilter (sampleRate);
    }

    // Filters one stereo sample and returns the sum of the squares of the two
    // K-weighted outputs (both channels weigh 1.0).
    double weightedSquares (State& state, double left, double right) const noexcept
    {
        const auto l = runSection (rlbFilter, state[2], state[3], runSection (preFilter, state[0], state[1], left));
        const auto r = runSection (rlbFilter, state[6], state[7], runSection (preFilter, state[4], state[5], right));
        return l * l + r * r;
    }

    // Transposed direct form II.
    static double runSection (const BiquadCoefficients& c, double& z1, double& z2, double x) noexcept
    {
        const auto y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

} // namespace vorlund
