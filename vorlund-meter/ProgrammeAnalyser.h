#pragma once

#include "AnalysisResult.h"
#include "ChannelStatistics.h"
#include "FineLoudnessMaxima.h"

#include <engine/LoudnessBlocks.h>
#include <engine/MeterSnapshot.h>
#include <engine/MeteringEngine.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vorlund::analyzer
{

// Runs a programme through the plug-in's metering engine exactly as a host
// would, in blocks of a host's size, and gathers what a file report needs:
// the engine's 100 ms block powers for integrated loudness, its short-term
// readings for the loudness range, its true peak and overs, plus fine-hop
// loudness maxima and whole-programme channel figures taken alongside.
class ProgrammeAnalyser : private LoudnessBlockObserver
{
public:
    static constexpr int defaultHostBlockSize = 512;

    ProgrammeAnalyser (double sampleRate, int numChannels, int hostBlockSize = defaultHostBlockSize);
    ~ProgrammeAnalyser() override;

    // Any number of frames; channels as delivered (one or two).
    void process (const float* const* channels, int numFrames);

    // Call once, after the last frame.
    AnalysisResult finish();

    // The fine-hop maxima of the complete windows so far, as a live meter
    // would hold them; -infinity before the first complete window.
    double maxMomentaryLufsSoFar() const noexcept { return fineMaxima.maxMomentaryLufs(); }
    double maxShortTermLufsSoFar() const noexcept { return fineMaxima.maxShortTermLufs(); }

private:
    void processHostBlock (const float* const* channels, int numFrames);
    void feedEngine (int numFrames);
    void loudnessBlockClosed (double power) noexcept override;

    const double sampleRate;
    const int numChannels;
    const int blockSize;

    MeterSnapshot meters;
    MeteringEngine engine{ meters };
    LaneControls controls;
    juce::AudioBuffer<float> hostBuffer;

    FineLoudnessMaxima fineMaxima;
    ChannelStatistics statistics;

    std::int64_t framesAnalysed = 0;
    std::int64_t blocksClosed = 0;
    std::vector<double> shortTermReadings;
    std::array<double, 4> lastBlockPowers{};
    std::vector<double> gatingBlockPowers;
    float maxMomentaryOnBlocks = MeterSnapshot::floorDb;
    float maxShortTermOnBlocks = MeterSnapshot::floorDb;
};

} // namespace vorlund::analyzer
