#pragma once

#include "MeterSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorlund
{

enum class Encoding
{
    stereo = 0,
    midSide = 1,
    mono = 2
};

// The lane settings that the output routing reads once per block.
struct LaneControls
{
    Encoding encoding = Encoding::stereo;
    bool mute[2]{};
    bool solo[2]{};
};

// Measures every block into a MeterSnapshot and then routes the lanes of the
// output in place. Plain C++ with no plug-in or UI code, so that the plug-in,
// the offline analyzer, the tests and the benchmarks all share it.
class MeteringEngine
{
public:
    explicit MeteringEngine (MeterSnapshot& meters) noexcept;

    // Sizes storage, designs the filters and resets every reading. Not real-time.
    void prepare (double sampleRate, int maximumBlockSize, int numInputChannels);

    // Measures the block as delivered, then applies the lane routing in place.
    void process (juce::AudioBuffer<float>& buffer, const LaneControls& controls) noexcept;

private:
    MeterSnapshot& meters;
    double sampleRate = 48000.0;
};

} // namespace vorlund
