#pragma once

#include "KWeighting.h"
#include "LevelMeters.h"

namespace vorlund::kernels
{

// The K-weighting of several channels side by side, one channel per vector
// lane, compiled for every vector target and chosen at run time like the
// true-peak kernels. Each lane runs the same multiplies and adds in the same
// order as KWeighting::runSection and the file is compiled without fused
// multiply-adds, so every target gives the scalar code's powers bit for bit.

// Room for the widest vector of doubles (AVX-512) past the last channel.
constexpr int kWeightingLaneRoom = 8;

struct KWeightingRun
{
    const float* const* channels; // the weighted channels' samples, from the run's first frame
    const double* weights;        // one per channel, zeros after the last up to the lane room
    int numChannels;
    BiquadCoefficients shelf;
    BiquadCoefficients highPass;
    // Each channel's transposed direct form II memory, one row per slot:
    // shelf z1, shelf z2, high-pass z1, high-pass z2, memoryStride doubles
    // each, zeros after the last channel up to the lane room.
    double* memory;
    int memoryStride;
    // Optional: the lanes' level meters, advanced over the same frames in the
    // same pass (left and right from the run's first frame).
    LaneLevelsPass* levels = nullptr;
};

// Filters `length` frames of every channel, writes each frame's sum of
// weight * y * y (in channel order) to powers and returns runningSum plus
// those powers, added in frame order. A NaN or infinite sample is filtered as
// silence.
double kWeightedPowers (const KWeightingRun& run, double* powers, int length, double runningSum) noexcept;

} // namespace vorlund::kernels
