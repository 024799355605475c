#pragma once

#include "reading/LayoutChoice.h"

extern "C"
{
#include <libavutil/channel_layout.h>
}

namespace vorlund::analyzer
{

// FFmpeg's name of a channel layout: "mono", "stereo", "5.1(side)", "3 channels".
juce::String describeChannelLayout (const AVChannelLayout& layout);

// The loudspeakers a decoded stream's layout names for its channels; none
// when its order is unspecified (channels that name none), an unknown
// loudspeaker for one the meter has no position for (ambisonics among them).
ChannelLabels channelLabelsOf (const AVChannelLayout& layout);

} // namespace vorlund::analyzer
