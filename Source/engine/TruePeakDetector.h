#pragma once

#include "MeterSnapshot.h"
#include "TruePeakUpsampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vorlund
{

// Estimates the peak of the reconstructed signal of each block by 4x
// oversampling (two half-band equiripple FIR stages), keeps the highest reading
// as a hold and counts overs above -1 dBTP, once per run of consecutive over
// blocks. The oversampled signal is only measured, never played, so it adds no
// latency to the audio.
class TruePeakDetector
{
public:
    static constexpr float overThresholdDb = -1.0f;

    // Designs the up-sampler for the channel count (at least 1) and sizes the
    // working pieces for the maximum block size. Allocates; not for the audio
    // thread.
    void prepare (int numChannels, int maximumBlockSize);

    // Clears the hold, the over counter and the up-sampler's memory.
    void reset (MeterSnapshot& meters) noexcept;

    // Measures all channels (up to the prepared count) of a non-empty block.
    // A block of any length is up-sampled in pieces, and a NaN or infinite
    // sample is measured as silence.
    void measure (const juce::AudioBuffer<float>& buffer, MeterSnapshot& meters) noexcept;

    // The same for numChannels channels of numSamples each (at least one).
    // channelPeaks, when given, receives each channel's linear true peak in
    // the block, for meters that also report the channels one by one.
    void measure (const float* const* channels, int numChannels, int numSamples, MeterSnapshot& meters,
                  float* channelPeaks = nullptr) noexcept;

    // Strictly above the threshold: exactly -1.0 dBTP is not an over.
    static bool isOver (float truePeakDb) noexcept { return truePeakDb > overThresholdDb; }

    // Null until prepared.
    const TruePeakUpsampler* getUpsampler() const noexcept { return prepared ? &upsampler : nullptr; }

private:
    float upsampledPeak (const float* samples, int channel, int numSamples) noexcept;

    TruePeakUpsampler upsampler;
    std::vector<float> finiteCopy; // the piece being measured, non-finite samples zeroed
    int pieceLength = 0;
    bool prepared = false;
};

} // namespace vorlund
