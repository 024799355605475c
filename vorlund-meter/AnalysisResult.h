#pragma once

#include <array>
#include <cstdint>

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

    double durationSeconds() const noexcept
    {
        return sampleRate > 0.0 ? static_cast<double> (numFrames) / sampleRate : 0.0;
    }

    bool operator== (const AnalysisResult&) const = default;
};

} // namespace vorlund::analyzer
