#include "measuring/ProgrammeAnalyser.h"

#include "measuring/LoudnessRange.h"
#include "reading/LayoutChoice.h"

#include <engine/Levels.h>
#include <engine/LoudnessBlockGrid.h>
#include <engine/LoudnessGating.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace vorlund::analyzer
{

// A file is refused beyond the channels the core measures, never cut short.
static_assert (maxProgrammeChannels == MeasuringCore::maxChannels);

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

ChannelLayout layoutFor (int numChannels, std::optional<ChannelLayout> given)
{
    if (given.has_value())
        return std::move (*given);
    if (auto usual = usualLayoutFor (numChannels))
        return std::move (*usual);
    ChannelLayout numbered{ juce::String (numChannels) + " channels", {} };
    for (int c = 0; c < std::clamp (numChannels, 1, MeasuringCore::maxChannels); ++c)
        numbered.channels.push_back ({ Speaker::frontCentre, juce::String (c + 1), {} });
    return numbered;
}

} // namespace

ProgrammeAnalyser::ProgrammeAnalyser (double rate, int channels, int requestedBlockSize, bool seriesWanted,
                                      std::optional<ChannelLayout> given, MonoMeasure monoMeasure)
    : layout (layoutFor (channels, std::move (given))), mono (monoMeasure), sampleRate (rate),
      numChannels (layout.numChannels()), blockSize (std::max (1, requestedBlockSize)),
      hostBuffer (numChannels, blockSize), keepsSeries (seriesWanted)
{
    core.prepare (sampleRate, loudnessWeights (layout, mono), blockSize, meters);
    core.setObserver (this);
    if (numChannels > 2)
    {
        speakerStatistics.resize (static_cast<size_t> (numChannels));
        for (auto& channel : speakerStatistics)
            channel.prepare (1);
    }
    fineMaxima.prepare (sampleRate);
    statistics.prepare (numChannels);
}

ProgrammeAnalyser::~ProgrammeAnalyser() { core.setObserver (nullptr); }

void ProgrammeAnalyser::process (const float* const* channels, int numFrames)
{
    // Gathered into whole host blocks, however the frames arrive: a block cut
    // in two would move the engine's per-block true-peak readings and overs.
    for (int offset = 0; offset < numFrames;)
    {
        const int frames = std::min (blockSize - framesInHostBlock, numFrames - offset);
        for (int c = 0; c < numChannels; ++c)
            hostBuffer.copyFrom (c, framesInHostBlock, channels[c] + offset, frames);
        framesInHostBlock += frames;
        offset += frames;

        if (framesInHostBlock == blockSize)
            processHostBlock();
    }
}

void ProgrammeAnalyser::processHostBlock()
{
    const auto numFrames = std::exchange (framesInHostBlock, 0);
    const auto* const* channels = hostBuffer.getArrayOfReadPointers();
    if (numChannels > 2)
        for (size_t c = 0; c < speakerStatistics.size(); ++c)
            speakerStatistics[c].process (channels + c, numFrames);
    else
        statistics.process (channels, numFrames);

    feedCore (numFrames);
    framesAnalysed += numFrames;
}

void ProgrammeAnalyser::feedCore (int numFrames)
{
    seriesPointsInHostBlock = 0;
    {
        const juce::ScopedNoDenormals noDenormals;
        core.measure (hostBuffer.getArrayOfReadPointers(), numFrames, meters);
    }
    if (keepsSeries)
        takeHostBlockTruePeak();
}

void ProgrammeAnalyser::takeHostBlockTruePeak()
{
    // The engine takes the true peak per host block, after the block's
    // loudness: the peak belongs to every 100 ms block the host block
    // overlaps, those that closed during it and the one still open.
    const auto peak = meters.truePeakDb.load();
    for (auto i = series.size() - seriesPointsInHostBlock; i < series.size(); ++i)
        series[i].truePeakDbtp = std::max (series[i].truePeakDbtp, fromEngineDb (peak));

    if (core.getLoudnessBlocks().getBlockSamples() == 0)
        truePeakSinceLastPoint = MeterSnapshot::floorDb;
    else if (seriesPointsInHostBlock > 0)
        truePeakSinceLastPoint = peak;
    else
        truePeakSinceLastPoint = std::max (truePeakSinceLastPoint, peak);
}

void ProgrammeAnalyser::addSeriesPoint()
{
    const auto blockLength = static_cast<double> (LoudnessBlockGrid::blockLength (sampleRate));
    series.push_back ({ static_cast<double> (blocksClosed) * blockLength / sampleRate,
                        fromEngineDb (meters.momentaryLufs()), fromEngineDb (meters.shortTermLufs()),
                        -std::numeric_limits<double>::infinity(), fromEngineDb (truePeakSinceLastPoint) });
    ++seriesPointsInHostBlock;
}

void ProgrammeAnalyser::fileIntegratedSoFar()
{
    // Integrated loudness as the meter reads it as each block closes, over
    // every gating block so far: within its hour and beyond it too, and
    // without a pass over the history per block. The gating blocks begin
    // with the block that fills the first 400 ms.
    const auto means = gating::gatedMeanPowersOfPrefixes (gatingBlockPowers);
    const auto first = static_cast<std::size_t> (LoudnessBlockGrid::gatingBlocks - 1);
    for (std::size_t i = first; i < series.size() && i - first < means.size(); ++i)
        if (const auto& mean = means[i - first])
            series[i].integratedLufs = powerToLufs (*mean);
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
    if (keepsSeries)
        addSeriesPoint();

    if (blocksClosed >= LoudnessBlockGrid::momentaryBlocks)
        maxMomentaryOnBlocks = std::max (maxMomentaryOnBlocks, meters.momentaryLufs());
    if (blocksClosed >= LoudnessBlockGrid::shortTermBlocks)
    {
        const float shortTerm = meters.shortTermLufs();
        maxShortTermOnBlocks = std::max (maxShortTermOnBlocks, shortTerm);
        if ((blocksClosed - LoudnessBlockGrid::shortTermBlocks) % blocksPerRangeReading == 0)
            shortTermReadings.push_back (fromEngineDb (shortTerm));
    }
}

void ProgrammeAnalyser::gatingBlockClosed (double power) noexcept
{
    // The engine's own gating blocks, all of them: its history stops at an hour.
    gatingBlockPowers.push_back (power);
}

AnalysisResult ProgrammeAnalyser::finish()
{
    if (framesInHostBlock > 0)
        processHostBlock(); // the programme's last, shorter block

    AnalysisResult result;
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.numFrames = framesAnalysed;
    result.hostBlockSize = blockSize;
    result.fineHopSamples = fineMaxima.hopLength();

    const auto gatedPower =
        gating::gatedMeanPower (static_cast<std::int64_t> (gatingBlockPowers.size()),
                                [this] (std::int64_t i) { return gatingBlockPowers[static_cast<size_t> (i)]; });
    result.integratedLufs = gatedPower ? powerToLufs (*gatedPower) : -std::numeric_limits<double>::infinity();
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

    result.layoutName = layout.name.toStdString();
    result.singleChannelMono = numChannels == 1 && mono == MonoMeasure::single;
    const bool perSpeaker = numChannels > 2;
    for (int c = 0; c < 2 && !perSpeaker; ++c)
    {
        result.samplePeakDb[static_cast<size_t> (c)] = statistics.samplePeakDb (c);
        result.rmsDb[static_cast<size_t> (c)] = statistics.rmsDb (c);
    }
    result.correlation = perSpeaker ? 0.0 : statistics.correlation();
    if (perSpeaker)
        result.samplePeakDb =
            result.rmsDb = { -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    // Only the true peak may still change; the loudness readings are taken.
    core.setObserver (nullptr);
    hostBuffer.clear();
    for (int flushed = 0; flushed < truePeakFlushFrames; flushed += blockSize)
        feedCore (std::min (blockSize, truePeakFlushFrames - flushed));

    result.maxTruePeakDbtp = fromEngineDb (meters.truePeakHoldDb.load());
    result.overCount = meters.overCount.load();

    if (perSpeaker)
        for (int c = 0; c < numChannels; ++c)
        {
            result.speakerLabels.push_back (layout.channels[static_cast<size_t> (c)].label.toStdString());
            result.channelTruePeakDbtp.push_back (
                fromEngineDb (static_cast<float> (amplitudeToDb (static_cast<double> (core.channelTruePeak (c))))));
            result.channelSamplePeakDb.push_back (speakerStatistics[static_cast<size_t> (c)].samplePeakDb (0));
            result.channelRmsDb.push_back (speakerStatistics[static_cast<size_t> (c)].rmsDb (0));
        }

    if (keepsSeries)
        fileIntegratedSoFar();
    result.series = std::move (series);
    result.gatingBlockPowers = std::move (gatingBlockPowers);
    result.shortTermReadings = std::move (shortTermReadings);
    return result;
}

} // namespace vorlund::analyzer
