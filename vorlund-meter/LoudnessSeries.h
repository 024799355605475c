#pragma once

#include <cstdint>
#include <vector>

namespace vorlund::analyzer
{

// The readings at the close of every 100 ms block, exactly as the meter face
// shows them at that moment: the data behind a loudness-over-time graph and a
// time-series export. Levels in LUFS and dBTP; -infinity stands for silence.
struct LoudnessSeries
{
    struct Block
    {
        double endSeconds = 0.0;     // when the block closed, from the start of the programme
        double momentaryLufs = 0.0;  // the last 400 ms
        double shortTermLufs = 0.0;  // the last 3 s
        double integratedLufs = 0.0; // gated over the programme so far
        double truePeakDbtp = 0.0;   // the highest of the host blocks that overlap this 100 ms

        bool operator== (const Block&) const = default;
    };

    std::vector<Block> blocks;

    bool operator== (const LoudnessSeries&) const = default;
};

} // namespace vorlund::analyzer
