#pragma once

#include "measuring/AnalysisResult.h"
#include "measuring/ChannelStatistics.h"
#include "measuring/FineLoudnessMaxima.h"
#include "reading/SurroundLayout.h"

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
    // AnalysisResult::series). surround: the speakers of a five- or six-channel
    // programme; the usual order when not given.
    ProgrammeAnalyser (double sampleRate, int numChannels, int hostBlockSize = defaultHostBlockSize,
                       bool keepsSeries = false, std::optional<SurroundLayout> surround = std::nullopt);
    ~ProgrammeAnalyser() override;

    // Any number of frames, split however the reader likes; channels as
    // delivered (one, two, five or six). The engine gets them in whole host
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

    const std::optional<SurroundLayout> surroundLayout; // set for 5.0 and 5.1 only
    const double sampleRate;
    const int numChannels;
    const int blockSize;

    MeterSnapshot meters;
    MeasuringCore core;
    juce::AudioBuffer<float> hostBuffer;
    int framesInHostBlock = 0;

    FineLoudnessMaxima fineMaxima;
    ChannelStatistics statistics;
    std::vector<ChannelStatistics> speakerStatistics; // 5.0 and 5.1: one per channel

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
