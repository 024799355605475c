#pragma once

#include <vector>

namespace vorlund::analyzer
{

// The readings as the meter face shows them when a 100 ms block closes: the
// time at the block's end, momentary, short-term and integrated loudness so
// far (LUFS, -infinity for silence), and the highest true peak of the host
// blocks that fall in that 100 ms (dBTP).
struct LoudnessSeriesPoint
{
    double seconds = 0.0;
    double momentaryLufs = 0.0;
    double shortTermLufs = 0.0;
    double integratedLufs = 0.0;
    double truePeakDbtp = 0.0;

    // Exact on purpose: the readings must not depend on how the work was split.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
    bool operator== (const LoudnessSeriesPoint&) const = default;
#pragma GCC diagnostic pop
};

using LoudnessSeries = std::vector<LoudnessSeriesPoint>;

} // namespace vorlund::analyzer
