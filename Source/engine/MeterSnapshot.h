#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vorlund
{

// The live readings, written in place by the audio thread and read in place by
// the editor. Every field is a naturally aligned word accessed atomically, so a
// reader never sees a torn value; no ordering between fields is promised.
struct MeterSnapshot
{
    static constexpr int momentaryRingSize = 4;
    static constexpr int shortTermRingSize = 30;
    static constexpr int gateHistoryCapacity = 36000;
    static constexpr float floorDb = -100.0f;
    static constexpr float emptyHoldDb = -200.0f;

    std::array<std::atomic<double>, 2> meanSquare{};
    std::array<std::atomic<double>, 2> peak{};
    std::atomic<double> corrLR{ 0.0 };
    std::atomic<double> corrLL{ 0.0 };
    std::atomic<double> corrRR{ 0.0 };
    std::vector<double> momentaryBlocks;
    std::vector<double> shortTermBlocks;
    std::vector<double> gateHistory;
    std::atomic<std::int32_t> momentaryFill{ 0 };
    std::atomic<std::int32_t> shortTermFill{ 0 };
    std::atomic<float> truePeakDb{ floorDb };
    std::atomic<float> truePeakHoldDb{ emptyHoldDb };
    std::atomic<std::int32_t> overCount{ 0 };
    std::atomic<bool> overActive{ false };

    float rmsDb (int lane) const noexcept;
    float peakDb (int lane) const noexcept;
    float correlation() const noexcept;
    float momentaryLufs() const noexcept;
    float shortTermLufs() const noexcept;
    float integratedLufs() const noexcept;

    void resetPeakHold() noexcept;
};

} // namespace vorlund
