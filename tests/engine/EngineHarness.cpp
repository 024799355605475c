#include "EngineHarness.h"

#include "TestSignals.h"

#include <algorithm>
#include <cmath>

namespace vorlund::test
{

EngineHarness::EngineHarness (double rate, int channels, int maximumBlockSize)
{
    prepare (rate, channels, maximumBlockSize);
}

void EngineHarness::prepare (double rate, int channels, int maximumBlockSize, const LaneControls& controls)
{
    sampleRate = rate;
    numChannels = channels;
    position = 0;
    buffer.setSize (channels, std::max (maximumBlockSize, 1));
    engine.prepare (rate, maximumBlockSize, channels, controls);
}

const juce::AudioBuffer<float>& EngineHarness::processBlock (const Signal& signal, int numSamples,
                                                             const LaneControls& controls)
{
    buffer.setSize (numChannels, numSamples, false, false, true);
    fillBlock (buffer, signal, position, numSamples);

    engine.process (buffer, controls);
    position += numSamples;
    return buffer;
}

void EngineHarness::run (const Signal& signal, std::int64_t numSamples, const RunOptions& options,
                         const std::function<void (std::int64_t)>& after)
{
    const auto blockLength = engine.getLoudnessBlocks().getBlockLength();
    const auto end = position + numSamples;

    while (position < end)
    {
        auto length = std::min<std::int64_t> (options.hostBlock, end - position);

        if (options.cutAtLoudnessBlocks)
            length = std::min<std::int64_t> (length, blockLength - position % blockLength);

        processBlock (signal, static_cast<int> (length), options.controls);

        if (after)
            after (position);
    }
}

} // namespace vorlund::test
