#pragma once

#include "AnalysisResult.h"
#include "ChannelStatistics.h"
#include "FineLoudnessMaxima.h"
#include "LoudnessSeries.h"

#include <engine/LoudnessBlocks.h>
#include <engine/MeterSnapshot.h>
#include <engine/MeteringEngine.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vorlund::analyzer
{

// Runs a programme through the plug-in's metering engine exactly as a host
// would, in blocks of a host's size, and gathers what a file report needs:
// the engine's gating blocks for integrated loudness, its short-term
// readings for the loudness range, its true peak and overs, fine-hop loudness
// maxima from its frame powers, plus whole-programme channel figures taken
// alongside.
class ProgrammeAnalyser : private LoudnessBlockObserver
{
public:
    static constexpr int defaultHostBlockSize = 512;

    ProgrammeAnalyser (double sampleRate, int numChannels, int hostBlockSize = defaultHostBlockSize);
    ~ProgrammeAnalyser() override;

    // Also keeps the readings of every 100 ms block (AnalysisResult::series);
    // call before the first frame.
    void recordSeries() noexcept { recordsSeries = true; }

    // Any number of frames; channels as delivered (one or two).
    void process (const float* const* channels, int numFrames);

    // Call once, after the last frame.
    AnalysisResult finish();

    // The fine-hop maxima of the complete windows so far, as a live meter
    // would hold them; -infinity before the first complete window.
    double maxMomentaryLufsSoFar() const noexcept { return fineMaxima.maxMomentaryLufs(); }
    double maxShortTermLufsSoFar() const noexcept { return fineMaxima.maxShortTermLufs(); }

private:
    void processHostBlock (int numFrames); // the first numFrames of hostBuffer
    void feedEngine (int numFrames);
    void fileTruePeak (double truePeakDbtp);
    double integratedSoFar() const noexcept;
    void fileIntegratedSoFar();
    void loudnessBlockClosed (double power) noexcept override;
    void gatingBlockClosed (double power) noexcept override;
    void framePowersMeasured (const double* powers, int numFrames) noexcept override;

    const double sampleRate;
    const int numChannels;
    const int blockSize;

    MeterSnapshot meters;
    MeteringEngine engine{ meters };
    LaneControls controls;
    juce::AudioBuffer<float> hostBuffer;

    FineLoudnessMaxima fineMaxima;
    ChannelStatistics statistics;

    int pendingFrames = 0; // gathered in hostBuffer towards the next host block
    std::int64_t framesAnalysed = 0;
    std::int64_t blocksClosed = 0;
    std::vector<double> shortTermReadings;
    std::vector<double> gatingBlockPowers;
    float maxMomentaryOnBlocks = MeterSnapshot::floorDb;
    float maxShortTermOnBlocks = MeterSnapshot::floorDb;

    bool recordsSeries = false;
    LoudnessSeries series;
    const std::int32_t loudnessBlockLength;
    std::size_t firstBlockOfHostBlock = 0; // the series' blocks closed in the host block being measured
    double openBlockTruePeak;              // host blocks measured so far that overlap the open 100 ms
};

} // namespace vorlund::analyzer
