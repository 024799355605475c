#pragma once

#include "HalfBandUpsampler.h"

#include <vector>

namespace vorlund
{

// Four times up-sampling for true-peak measurement: two half-band equiripple
// stages per channel, designed the way juce::dsp::Oversampling designs its FIR
// stages, and computing the same samples (its up path has no latency
// compensation, so neither has this).
class TruePeakUpsampler
{
public:
    struct StageDesign
    {
        float normalisedTransitionWidth;
        float stopbandAmplitudeDb;
    };

    static constexpr int factor = 4;
    static constexpr StageDesign firstStage{ 0.05f, -90.0f };
    static constexpr StageDesign secondStage{ 0.1f, -80.0f };

    // The impulse response juce::dsp::FilterDesign gives for a stage.
    static std::vector<float> designHalfBand (StageDesign design);

    // Designs both stages for the channel count (at least 1). Allocates.
    void prepare (int numChannels);

    // Clears every channel's filter memory.
    void reset() noexcept;

    // Writes factor * numSamples outputs for numSamples inputs of a channel,
    // continuing where that channel's previous call ended.
    void process (int channel, const float* input, float* output, int numSamples) noexcept;

    // Up-samples as process() does, but returns the largest magnitude of the
    // outputs and `peak` instead of writing them. A NaN output is skipped.
    float processToPeak (int channel, const float* input, int numSamples, float peak) noexcept;

    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }

private:
    static constexpr int pieceLength = 256; // inputs per pass through both stages

    struct Channel
    {
        HalfBandUpsampler first, second;
    };

    std::vector<Channel> channels;
    std::vector<float> doubled; // the first stage's output of one piece
};

} // namespace vorlund
