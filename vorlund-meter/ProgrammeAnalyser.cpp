#include "ProgrammeAnalyser.h"

#include "LoudnessRange.h"

#include <engine/Levels.h>
#include <engine/LoudnessBlockGrid.h>
#include <engine/LoudnessGating.h>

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
      hostBuffer (numChannels, blockSize), loudnessBlockLength (LoudnessBlockGrid::blockLength (rate)),
      openBlockTruePeak (-std::numeric_limits<double>::infinity())
{
    engine.prepare (sampleRate, blockSize, numChannels);
    engine.setBlockObserver (this);
    fineMaxima.prepare (sampleRate);
    statistics.prepare (numChannels);
}

ProgrammeAnalyser::~ProgrammeAnalyser() { engine.setBlockObserver (nullptr); }

void ProgrammeAnalyser::process (const float* const* channels, int numFrames)
{
    // Host blocks of the set size however the audio arrives, so that the
    // true peak and overs of each host block do not depend on how the file
    // is read; only the last one may be shorter.
    for (int offset = 0; offset < numFrames;)
    {
        const int frames = std::min (blockSize - pendingFrames, numFrames - offset);
        for (int c = 0; c < numChannels; ++c)
            hostBuffer.copyFrom (c, pendingFrames, channels[c] + offset, frames);
        pendingFrames += frames;
        offset += frames;

        if (pendingFrames == blockSize)
            processHostBlock (blockSize);
    }
}

void ProgrammeAnalyser::processHostBlock (int numFrames)
{
    // The engine measures and then routes the block in place, so the
    // statistics read it first.
    const float* block[2] = { hostBuffer.getReadPointer (0), hostBuffer.getReadPointer (numChannels - 1) };
    statistics.process (block, numFrames);
    feedEngine (numFrames);
    framesAnalysed += numFrames;
    pendingFrames = 0;

    if (recordsSeries)
        fileTruePeak (fromEngineDb (meters.truePeakDb.load()));
}

void ProgrammeAnalyser::fileTruePeak (double truePeakDbtp)
{
    // The engine measures a host block's true peak after its loudness, so
    // the blocks that closed within it learn it only now. A 100 ms block
    // takes the highest true peak of the host blocks that overlap it.
    for (auto i = firstBlockOfHostBlock; i < series.blocks.size(); ++i)
    {
        const auto overlapBefore = i == firstBlockOfHostBlock ? openBlockTruePeak : truePeakDbtp;
        series.blocks[i].truePeakDbtp = std::max (overlapBefore, truePeakDbtp);
    }

    const bool closedSome = firstBlockOfHostBlock < series.blocks.size();
    const bool endsOnABlockEdge = blocksClosed * loudnessBlockLength == framesAnalysed;
    if (endsOnABlockEdge)
        openBlockTruePeak = -std::numeric_limits<double>::infinity();
    else
        openBlockTruePeak = closedSome ? truePeakDbtp : std::max (openBlockTruePeak, truePeakDbtp);
    firstBlockOfHostBlock = series.blocks.size();
}

void ProgrammeAnalyser::fileIntegratedSoFar()
{
    // Integrated loudness as the meter reads it as each block closes, over
    // every gating block so far: within its hour and beyond it too. The
    // gating blocks begin with the block that fills the first 400 ms.
    const auto means = gating::gatedMeanPowersOfPrefixes (gatingBlockPowers);
    const auto firstWithGatingBlock = static_cast<std::size_t> (LoudnessBlockGrid::gatingBlocks - 1);
    for (std::size_t i = firstWithGatingBlock; i < series.blocks.size() && i - firstWithGatingBlock < means.size(); ++i)
        if (const auto& mean = means[i - firstWithGatingBlock])
            series.blocks[i].integratedLufs = powerToLufs (*mean);
}

double ProgrammeAnalyser::integratedSoFar() const noexcept
{
    const auto gatedPower =
        gating::gatedMeanPower (static_cast<std::int64_t> (gatingBlockPowers.size()),
                                [this] (std::int64_t i) { return gatingBlockPowers[static_cast<size_t> (i)]; });
    return gatedPower ? powerToLufs (*gatedPower) : -std::numeric_limits<double>::infinity();
}

void ProgrammeAnalyser::feedEngine (int numFrames)
{
    juce::AudioBuffer<float> block (hostBuffer.getArrayOfWritePointers(), numChannels, numFrames);
    engine.process (block, controls);
}

void ProgrammeAnalyser::framePowersMeasured (const double* powers, int numFrames) noexcept
{
    fineMaxima.addFramePowers (powers, numFrames);
}

void ProgrammeAnalyser::loudnessBlockClosed (double /*power*/) noexcept
{
    // Called as each 100 ms block closes, with the snapshot already updated:
    // the readings below are exactly what the meter face would show now.
    // (This is no audio thread, so the lists may grow here.)
    ++blocksClosed;

    if (blocksClosed >= LoudnessBlockGrid::momentaryBlocks)
        maxMomentaryOnBlocks = std::max (maxMomentaryOnBlocks, meters.momentaryLufs());
    if (blocksClosed >= LoudnessBlockGrid::shortTermBlocks)
    {
        const float shortTerm = meters.shortTermLufs();
        maxShortTermOnBlocks = std::max (maxShortTermOnBlocks, shortTerm);
        if ((blocksClosed - LoudnessBlockGrid::shortTermBlocks) % blocksPerRangeReading == 0)
            shortTermReadings.push_back (fromEngineDb (shortTerm));
    }

    // The true peak follows with the host block, integrated loudness so far at the end.
    if (recordsSeries)
        series.blocks.push_back ({ static_cast<double> (blocksClosed * loudnessBlockLength) / sampleRate,
                                   fromEngineDb (meters.momentaryLufs()), fromEngineDb (meters.shortTermLufs()),
                                   -std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity() });
}

void ProgrammeAnalyser::gatingBlockClosed (double power) noexcept
{
    // The engine's own gating blocks, all of them: its history stops at an hour.
    gatingBlockPowers.push_back (power);
}

AnalysisResult ProgrammeAnalyser::finish()
{
    if (pendingFrames > 0)
        processHostBlock (pendingFrames);

    AnalysisResult result;
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.numFrames = framesAnalysed;
    result.hostBlockSize = blockSize;
    result.fineHopSamples = fineMaxima.hopLength();

    result.integratedLufs = integratedSoFar();
    result.engineIntegratedLufs = fromEngineDb (meters.integratedLufs());
    result.loudnessRangeLu = loudnessRange (shortTermReadings);
    result.maxMomentaryOnBlocksLufs = fromEngineDb (maxMomentaryOnBlocks);
    result.maxShortTermOnBlocksLufs = fromEngineDb (maxShortTermOnBlocks);

    // A programme shorter than a window has no complete one: its window
    // reading is the loudness of what there is, as the meter shows it.
    result.maxMomentaryLufs = blocksClosed >= LoudnessBlockGrid::momentaryBlocks
                                  ? fineMaxima.maxMomentaryLufs()
                                  : fromEngineDb (meters.momentaryLufs());
    result.maxShortTermLufs = blocksClosed >= LoudnessBlockGrid::shortTermBlocks
                                  ? fineMaxima.maxShortTermLufs()
                                  : fromEngineDb (meters.shortTermLufs());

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
    if (recordsSeries)
        fileIntegratedSoFar();
    result.series = std::move (series);
    result.gatingBlockPowers = std::move (gatingBlockPowers);
    result.shortTermReadings = std::move (shortTermReadings);
    return result;
}

} // namespace vorlund::analyzer
