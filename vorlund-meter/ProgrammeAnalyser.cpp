#include "ProgrammeAnalyser.h"

#include "GatedLoudness.h"
#include "LoudnessBlockGrid.h"
#include "LoudnessRange.h"

#include <algorithm>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
// Silence after the last frame lets the true-peak oversampler's filters ring
// out, so that a peak in the final samples still reaches the hold. Far longer
// than the filters' group delay.
constexpr int truePeakFlushFrames = 2048;

// The loudness range takes one short-term reading a second: windows ending
// 3 s, 4 s, 5 s ... into the programme, overlapping by 2 s, as reference
// meters such as libebur128 take them. Ten readings a second would weigh the
// transitions between passages differently.
constexpr int blocksPerRangeReading = 10;

double fromEngineDb (float value) noexcept
{
    return value <= MeterSnapshot::floorDb ? -std::numeric_limits<double>::infinity() : static_cast<double> (value);
}
} // namespace

ProgrammeAnalyser::ProgrammeAnalyser (double rate, int channels, int requestedBlockSize)
    : sampleRate (rate), numChannels (std::clamp (channels, 1, 2)), blockSize (std::max (1, requestedBlockSize)),
      hostBuffer (numChannels, blockSize)
{
    engine.prepare (sampleRate, blockSize, numChannels);
    engine.setBlockObserver (this);
    fineMaxima.prepare (sampleRate, numChannels);
    statistics.prepare (numChannels);
}

ProgrammeAnalyser::~ProgrammeAnalyser() { engine.setBlockObserver (nullptr); }

void ProgrammeAnalyser::process (const float* const* channels, int numFrames)
{
    for (int offset = 0; offset < numFrames; offset += blockSize)
    {
        const int frames = std::min (blockSize, numFrames - offset);
        const float* block[2] = { channels[0] + offset, channels[numChannels - 1] + offset };
        processHostBlock (block, frames);
    }
}

void ProgrammeAnalyser::processHostBlock (const float* const* channels, int numFrames)
{
    fineMaxima.process (channels, numFrames);
    statistics.process (channels, numFrames);

    // The engine measures and then routes the block in place, so it gets its
    // own copy of the audio.
    for (int c = 0; c < numChannels; ++c)
        hostBuffer.copyFrom (c, 0, channels[c], numFrames);
    feedEngine (numFrames);
    framesAnalysed += numFrames;
}

void ProgrammeAnalyser::feedEngine (int numFrames)
{
    juce::AudioBuffer<float> block (hostBuffer.getArrayOfWritePointers(), numChannels, numFrames);
    engine.process (block, controls);
}

void ProgrammeAnalyser::loudnessBlockClosed (double power) noexcept
{
    // Called as each 100 ms block closes, with the snapshot already updated:
    // the readings below are exactly what the meter face would show now.
    // (This is no audio thread, so the lists may grow here.)
    lastBlockPowers[static_cast<size_t> (blocksClosed % momentaryBlocks)] = power;
    ++blocksClosed;
    if (blocksClosed >= momentaryBlocks)
        gatingBlockPowers.push_back ((lastBlockPowers[0] + lastBlockPowers[1] + lastBlockPowers[2] + lastBlockPowers[3])
                                     / momentaryBlocks);

    if (blocksClosed >= momentaryBlocks)
        maxMomentaryOnBlocks = std::max (maxMomentaryOnBlocks, meters.momentaryLufs());
    if (blocksClosed >= shortTermBlocks)
    {
        const float shortTerm = meters.shortTermLufs();
        maxShortTermOnBlocks = std::max (maxShortTermOnBlocks, shortTerm);
        if ((blocksClosed - shortTermBlocks) % blocksPerRangeReading == 0)
            shortTermReadings.push_back (fromEngineDb (shortTerm));
    }
}

AnalysisResult ProgrammeAnalyser::finish()
{
    AnalysisResult result;
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.numFrames = framesAnalysed;
    result.hostBlockSize = blockSize;
    result.fineHopSamples = fineMaxima.hopLength();

    result.integratedLufs = gatedLoudness (gatingBlockPowers);
    result.engineIntegratedLufs = fromEngineDb (meters.integratedLufs());
    result.loudnessRangeLu = loudnessRange (shortTermReadings);
    result.maxMomentaryOnBlocksLufs = fromEngineDb (maxMomentaryOnBlocks);
    result.maxShortTermOnBlocksLufs = fromEngineDb (maxShortTermOnBlocks);

    // A programme shorter than a window has no complete one: its window
    // reading is the loudness of what there is, as the meter shows it.
    result.maxMomentaryLufs =
        blocksClosed >= momentaryBlocks ? fineMaxima.maxMomentaryLufs() : fromEngineDb (meters.momentaryLufs());
    result.maxShortTermLufs =
        blocksClosed >= shortTermBlocks ? fineMaxima.maxShortTermLufs() : fromEngineDb (meters.shortTermLufs());

    for (int c = 0; c < 2; ++c)
    {
        result.samplePeakDb[static_cast<size_t> (c)] = statistics.samplePeakDb (c);
        result.rmsDb[static_cast<size_t> (c)] = statistics.rmsDb (c);
    }
    result.correlation = statistics.correlation();

    // Only the true peak may still change; the loudness readings are taken.
    engine.setBlockObserver (nullptr);
    hostBuffer.clear();
    for (int flushed = 0; flushed < truePeakFlushFrames; flushed += blockSize)
        feedEngine (std::min (blockSize, truePeakFlushFrames - flushed));

    result.maxTruePeakDbtp = fromEngineDb (meters.truePeakHoldDb.load());
    result.overCount = meters.overCount.load();
    return result;
}

} // namespace vorlund::analyzer
