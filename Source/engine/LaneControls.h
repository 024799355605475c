#pragma once

namespace vorlund
{

// How the two lanes map onto the output channels.
enum class Encoding
{
    stereo = 0,  // lane 0 = left, lane 1 = right
    midSide = 1, // lane 0 = mid, lane 1 = side
    mono = 2     // left and right, both following lane 0's mute and solo
};

// The lane settings that the output routing reads once per block.
struct LaneControls
{
    Encoding encoding = Encoding::stereo;
    bool mute[2]{};
    bool solo[2]{};
};

} // namespace vorlund
