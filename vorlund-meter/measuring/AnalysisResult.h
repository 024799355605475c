#pragma once

#include "measuring/LoudnessSeries.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlund::analyzer
{

// The figures of one analysed programme. Levels are in dB (LUFS, dBTP, dBFS);
// -infinity stands for silence or for a window the programme is too short to
// fill.
struct AnalysisResult
{
    double sampleRate = 0.0;
    int numChannels = 0;
    std::int64_t numFrames = 0;

    double integratedLufs = 0.0;
    double maxMomentaryLufs = 0.0; // 400 ms windows on the fine hop
    double maxShortTermLufs = 0.0; // 3 s windows on the fine hop
    double loudnessRangeLu = 0.0;
    double maxTruePeakDbtp = 0.0;
    int overCount = 0; // runs of host blocks above -1 dBTP

    // The layout measured: "mono", "stereo", "5.1", "7.1.4".
    std::string layoutName;
    // A mono programme measured as its one channel (--mono single), not as
    // dual mono.
    bool singleChannelMono = false;

    // More than two channels only (empty otherwise): their labels in the
    // file's channel order, "L", "R", "C", "LFE", "Ls", "Rs", and each
    // channel's maximum true peak, sample peak and RMS. The two-channel
    // figures below then stay at -infinity, the correlation at 0.
    std::vector<std::string> speakerLabels;
    std::vector<double> channelTruePeakDbtp;
    std::vector<double> channelSamplePeakDb;
    std::vector<double> channelRmsDb;

    std::array<double, 2> samplePeakDb{};
    std::array<double, 2> rmsDb{};
    double correlation = 0.0;

    // The engine's own readings as the meter face would show them: its
    // integrated loudness, which covers at most the first hour, and its
    // maxima on the 100 ms block grid, which the fine-hop maxima above never
    // fall below.
    double engineIntegratedLufs = 0.0;
    double maxMomentaryOnBlocksLufs = 0.0;
    double maxShortTermOnBlocksLufs = 0.0;

    int hostBlockSize = 0;
    int fineHopSamples = 0;

    // One point per closed 100 ms block; empty unless asked for.
    LoudnessSeries series;

    // What figures over several programmes taken as one are built from: the
    // powers of every 400 ms gating block and the short-term readings the
    // loudness range takes.
    std::vector<double> gatingBlockPowers;
    std::vector<double> shortTermReadings;

    double durationSeconds() const noexcept
    {
        return sampleRate > 0.0 ? static_cast<double> (numFrames) / sampleRate : 0.0;
    }

    // Exact on purpose: the readings must not depend on how the work was split.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
    bool operator== (const AnalysisResult&) const = default;
#pragma GCC diagnostic pop
};

} // namespace vorlund::analyzer
