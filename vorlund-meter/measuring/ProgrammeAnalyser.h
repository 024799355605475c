#pragma once

#include "measuring/AnalysisResult.h"
#include "measuring/ChannelStatistics.h"
#include "measuring/FineLoudnessMaxima.h"
#include "measuring/LoudnessWeights.h"
#include "reading/ChannelLayout.h"

#include <engine/LoudnessBlocks.h>
#include <engine/MeasuringCore.h>
#include <engine/MeterSnapshot.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// Runs a programme through the engine's measuring core, the one the plug-in
// measures with, in blocks of a host's size, with each channel's loudness
// weight, and gathers what a file report needs: the gating blocks for
// integrated loudness, the short-term readings for the loudness range, the
// true peak and overs (per host block, as the plug-in files them), each
// channel's true peak, fine-hop loudness maxima from the frame powers, plus
// whole-programme channel figures taken alongside.
class ProgrammeAnalyser : private LoudnessBlockObserver
{
public:
    static constexpr int defaultHostBlockSize = 512;

    // keepsSeries: also gather the readings of every 100 ms block (see
    // AnalysisResult::series). layout: the programme's loudspeakers, 1 to 24;
    // the usual layout of the channel count when not given (channels of a
    // count without one weigh 1.0). mono: how a one-channel layout counts.
    ProgrammeAnalyser (double sampleRate, int numChannels, int hostBlockSize = defaultHostBlockSize,
                       bool keepsSeries = false, std::optional<ChannelLayout> layout = std::nullopt,
                       MonoMeasure mono = MonoMeasure::dual);
    ~ProgrammeAnalyser() override;

    // Any number of frames, split however the reader likes; channels as
    // delivered, in the layout's order. The core gets them in whole host
    // blocks all the same.
    void process (const float* const* channels, int numFrames);

    // Call once, after the last frame.
    AnalysisResult finish();

    // The fine-hop maxima of the complete windows so far, as a live meter
    // would hold them; -infinity before the first complete window.
    double maxMomentaryLufsSoFar() const noexcept { return fineMaxima.maxMomentaryLufs(); }
    double maxShortTermLufsSoFar() const noexcept { return fineMaxima.maxShortTermLufs(); }

private:
    void processHostBlock(); // the frames gathered in hostBuffer
    void feedCore (int numFrames);
    void addSeriesPoint();
    void takeHostBlockTruePeak();
    void fileIntegratedSoFar();
    void loudnessBlockClosed (double power) noexcept override;
    void gatingBlockClosed (double power) noexcept override;
    void framePowersMeasured (const double* powers, int numFrames) noexcept override;

    const ChannelLayout layout;
    const MonoMeasure mono;
    const double sampleRate;
    const int numChannels;
    const int blockSize;

    MeterSnapshot meters;
    MeasuringCore core;
    juce::AudioBuffer<float> hostBuffer;
    int framesInHostBlock = 0;

    FineLoudnessMaxima fineMaxima;
    ChannelStatistics statistics;
    std::vector<ChannelStatistics> speakerStatistics; // more than two channels: one per channel

    std::int64_t framesAnalysed = 0;
    std::int64_t blocksClosed = 0;
    std::vector<double> shortTermReadings;
    std::vector<double> gatingBlockPowers;
    float maxMomentaryOnBlocks = MeterSnapshot::floorDb;
    float maxShortTermOnBlocks = MeterSnapshot::floorDb;

    const bool keepsSeries;
    LoudnessSeries series;
    std::size_t seriesPointsInHostBlock = 0; // closed during the host block being measured
    float truePeakSinceLastPoint = MeterSnapshot::floorDb;
};

} // namespace vorlund::analyzer
