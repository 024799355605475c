#pragma once

#include "reading/SurroundLayout.h"

extern "C"
{
#include <libavutil/channel_layout.h>
}

#include <optional>

namespace vorlund::analyzer
{

// FFmpeg's name of a channel layout: "mono", "stereo", "5.1(side)", "3 channels".
juce::String describeChannelLayout (const AVChannelLayout& layout);

// How the analyzer takes a decoded stream's channels: mono and stereo as
// they come (any one or two channels, as from a WAV file), five or six by
// their speakers, which must make 5.0 or 5.1 (channels that name none are
// taken in the usual order L R C LFE Ls Rs). False, with the reason in
// whyNot, for any other layout.
bool measurableLayout (const AVChannelLayout& layout, std::optional<SurroundLayout>& surround, juce::String& whyNot);

} // namespace vorlund::analyzer
