#pragma once

#include "HalfBandKernels.h"

#include <span>
#include <vector>

namespace vorlund
{

// Doubles the sample rate of one channel with a linear-phase half-band FIR, as
// two polyphase branches: every even output is a symmetric dot product over
// the recent input, every odd output is the input delayed to the filter's
// centre. The input is scaled by 2 so the up-sampled signal keeps its level.
//
// The recent input lives in one linear buffer with room for a run of new
// samples behind the history, so each output's window is contiguous and the
// history moves only once per run, not once per sample. A run's outputs are
// computed by vector kernels (HalfBandKernels), several outputs at once.
class HalfBandUpsampler
{
public:
    // `halfBandTaps` is the whole impulse response: 4n + 3 symmetric taps,
    // every second one zero, 0.5 in the centre. Allocates.
    void prepare (std::span<const float> halfBandTaps);

    // Clears the input history.
    void reset() noexcept;

    // Writes 2 * numSamples outputs for numSamples inputs, any number of them.
    void process (const float* input, float* output, int numSamples) noexcept;

    // Takes numSamples inputs as process() does, but instead of writing the
    // outputs returns the largest of their magnitudes and `peak`. A NaN
    // output is skipped.
    float processToPeak (const float* input, int numSamples, float peak) noexcept;

    int getNumTaps() const noexcept { return 2 * historyLength + 1; }

private:
    // New input taken in: the kernels' view of it and its length.
    struct TakenRun
    {
        kernels::HalfBandRun run;
        int length;
    };

    // Takes in as many of the inputs as fit before the history must move
    // again (at least one).
    TakenRun takeRun (const float* input, int numSamples) noexcept;
    void moveHistoryToFront() noexcept;

    std::vector<float> pairTaps; // the non-zero taps of one half, outermost first
    float centreTap = 0.5f;
    int historyLength = 0;     // input samples an output needs besides the newest
    std::vector<float> recent; // history, room for a run of new input, and the kernels' over-read
    int runEnd = 0;            // where the room for new input ends
    int writePosition = 0;
};

} // namespace vorlund
