#pragma once

#include "MeterSnapshot.h"

#include <cmath>

namespace vorlund
{

// Per-lane RMS averager (300 ms one-pole on the square), per-lane peak follower
// (instant attack, 1.7 s exponential release) and the correlation averagers.
// Their state lives in the snapshot; the engine copies it into a LevelState for
// the duration of a block so that the per-sample loop runs in registers.
struct LevelCoefficients
{
    double rmsCoeff = 0.0;
    double corrCoeff = 0.0;
    double peakRelease = 0.0;

    static LevelCoefficients forSampleRate (double sampleRate) noexcept;
};

struct LevelState
{
    double meanSquare[2]{};
    double peak[2]{};
    double corrLR = 0.0;
    double corrLL = 0.0;
    double corrRR = 0.0;

    static LevelState load (const MeterSnapshot& meters) noexcept;
    void store (MeterSnapshot& meters) const noexcept;
};

// The two lanes' samples and their meters, for a pass over the samples that
// advances them alongside other per-sample work (the measuring core's
// K-weighting), so that their recurrences overlap instead of running one
// after the other. A NaN or infinite sample is measured as silence.
struct LaneLevelsPass
{
    const float* left = nullptr;
    const float* right = nullptr;
    LevelCoefficients coefficients;
    LevelState state;
};

// One sample of both lanes.
inline void advanceLevels (const LevelCoefficients& c, LevelState& s, double left, double right) noexcept
{
    s.meanSquare[0] += c.rmsCoeff * (left * left - s.meanSquare[0]);
    s.meanSquare[1] += c.rmsCoeff * (right * right - s.meanSquare[1]);

    const auto absLeft = std::abs (left);
    const auto absRight = std::abs (right);
    s.peak[0] = absLeft > s.peak[0] ? absLeft : s.peak[0] * c.peakRelease;
    s.peak[1] = absRight > s.peak[1] ? absRight : s.peak[1] * c.peakRelease;

    s.corrLR += c.corrCoeff * (left * right - s.corrLR);
    s.corrLL += c.corrCoeff * (left * left - s.corrLL);
    s.corrRR += c.corrCoeff * (right * right - s.corrRR);
}

} // namespace vorlund
