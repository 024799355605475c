#pragma once

#include <cmath>

namespace vorlund::test
{

// A fourth-order Butterworth low-pass as two RBJ biquads, to make band-limited
// test signals whose true peak every oversampling meter agrees on.
class ButterworthLowPass
{
public:
    ButterworthLowPass (double cutoff, double sampleRate) noexcept
        : first (design (cutoff, sampleRate, 0.5411961001461970)),
          second (design (cutoff, sampleRate, 1.3065629648763766))
    {
    }

    double process (double x) noexcept { return second.process (first.process (x)); }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

        double process (double x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    static Section design (double cutoff, double sampleRate, double q) noexcept
    {
        const auto w = 2.0 * 3.141592653589793 * cutoff / sampleRate;
        const auto alpha = std::sin (w) / (2.0 * q);
        const auto a0 = 1.0 + alpha;
        const auto c = std::cos (w);
        return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    Section first, second;
};

} // namespace vorlund::test
