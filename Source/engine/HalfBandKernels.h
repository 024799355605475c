#pragma once

#include <cstdint>

namespace vorlund::kernels
{

// The inner loops of the true-peak stage, compiled for every vector
// instruction set the build can target and chosen at run time for the
// processor (AVX-512, AVX2 with FMA, SSE4, NEON, or plain scalar code).

// One run of a half-band stage: output t's even branch is the symmetric dot
// product over windows[t .. t + historyLength], its odd branch the window's
// centre times the centre tap.
struct HalfBandRun
{
    const float* windows;
    int historyLength;
    const float* pairTaps; // the non-zero taps of one half, outermost first
    int numPairs;
    float centreTap;
};

// The kernels read up to this many floats past the last window of a run
// (whole vectors); the caller's buffer must have them, whatever they hold.
constexpr int readPastEnd = 64;

// Writes the run's 2 * numOutputs outputs, even and odd interleaved.
void halfBandOutputs (const HalfBandRun& run, float* output, int numOutputs) noexcept;

// The largest magnitude among the run's 2 * numOutputs outputs and `peak`,
// without writing them. A NaN output is skipped.
float halfBandPeak (const HalfBandRun& run, int numOutputs, float peak) noexcept;

// destination = source, a NaN or infinite source sample giving 0.
void copyZeroingNonFinite (const float* source, float* destination, int numSamples) noexcept;

// The vector target the kernels are dispatched to now (Highway's bit).
std::int64_t dispatchedTarget() noexcept;

} // namespace vorlund::kernels
