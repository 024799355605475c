#pragma once

#include "MeterSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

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

    // Builds a new oversampler for the channel count and maximum block size
    // (each at least 1). Allocates; not for the audio thread.
    void prepare (int numChannels, int maximumBlockSize);

    // Clears the hold, the over counter and the oversampler's memory.
    void reset (MeterSnapshot& meters) noexcept;

    // Measures all channels (up to the prepared count) of a non-empty block.
    // A block longer than the prepared maximum is oversampled in pieces, and a
    // NaN or infinite sample is measured as silence.
    void measure (const juce::AudioBuffer<float>& buffer, MeterSnapshot& meters) noexcept;

    // Strictly above the threshold: exactly -1.0 dBTP is not an over.
    static bool isOver (float truePeakDb) noexcept { return truePeakDb > overThresholdDb; }

    const juce::dsp::Oversampling<float>* getOversampler() const noexcept { return oversampler.get(); }

private:
    float oversampledPeak (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::AudioBuffer<float> finiteCopy; // the piece being measured, non-finite samples zeroed
    int preparedChannels = 0;
    int preparedBlockSize = 0;
};

} // namespace vorlund
