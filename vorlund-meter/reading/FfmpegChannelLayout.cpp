#include "reading/FfmpegChannelLayout.h"

#include <array>

namespace vorlund::analyzer
{

juce::String describeChannelLayout (const AVChannelLayout& layout)
{
    // FFmpeg's own words for channels that name no loudspeakers are "N
    // channels", even for one (an MXF's mono track).
    const auto count = juce::String (layout.nb_channels) + (layout.nb_channels == 1 ? " channel" : " channels");
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        return count;
    std::array<char, 128> name{};
    if (av_channel_layout_describe (&layout, name.data(), name.size()) < 0)
        return count;
    return juce::String::fromUTF8 (name.data());
}

ChannelLabels channelLabelsOf (const AVChannelLayout& layout)
{
    ChannelLabels labels;
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        return labels;

    labels.source = "FFmpeg layout " + describeChannelLayout (layout);
    if (layout.order != AV_CHANNEL_ORDER_NATIVE && layout.order != AV_CHANNEL_ORDER_CUSTOM)
    {
        labels.unknownSpeaker = true;
        return labels;
    }
    for (int c = 0; c < layout.nb_channels; ++c)
    {
        const auto channel = av_channel_layout_channel_from_index (&layout, static_cast<unsigned> (c));
        if (const auto speaker = speakerNumbered (static_cast<int> (channel)))
            labels.speakers.push_back (*speaker);
        else
            labels.unknownSpeaker = true;
    }
    return labels;
}

} // namespace vorlund::analyzer
