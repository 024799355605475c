#pragma once

#include "SignalGenerators.h"

#include "engine/MeteringEngine.h"

#include <cstdint>
#include <functional>

namespace vorlund::test
{

// How a run cuts the signal into host blocks.
struct RunOptions
{
    int hostBlock = 512;
    // Also end a host block at every 100 ms block boundary (to read there).
    bool cutAtLoudnessBlocks = false;
    LaneControls controls{};
};

// One engine and its snapshot, fed from generated signals.
class EngineHarness
{
public:
    EngineHarness (double sampleRate, int numChannels = 2, int maximumBlockSize = 512);

    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    // Feeds numSamples of the signal; `after` runs after every host block with
    // the number of samples fed since the last prepare.
    void run (const Signal& signal, std::int64_t numSamples, const RunOptions& options = {},
              const std::function<void (std::int64_t position)>& after = {});

    // Processes one block filled from the signal (at the running position) and
    // returns the output.
    const juce::AudioBuffer<float>& processBlock (const Signal& signal, int numSamples,
                                                  const LaneControls& controls = {});

    MeterSnapshot meters;
    MeteringEngine engine{ meters };
    double sampleRate = 0.0;
    int numChannels = 0;
    std::int64_t position = 0;
    juce::AudioBuffer<float> buffer;
};

} // namespace vorlund::test
