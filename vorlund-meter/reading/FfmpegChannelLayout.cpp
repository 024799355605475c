#include "reading/FfmpegChannelLayout.h"

#include <array>
#include <utility>

namespace vorlund::analyzer
{

namespace
{
// The channels 5.0 and 5.1 are made of; 5.1 comes with back or side surrounds.
constexpr std::array<std::pair<AVChannel, Speaker>, 8> speakers{ {
    { AV_CHAN_FRONT_LEFT, Speaker::left },
    { AV_CHAN_FRONT_RIGHT, Speaker::right },
    { AV_CHAN_FRONT_CENTER, Speaker::centre },
    { AV_CHAN_LOW_FREQUENCY, Speaker::lowFrequencyEffects },
    { AV_CHAN_BACK_LEFT, Speaker::leftSurround },
    { AV_CHAN_BACK_RIGHT, Speaker::rightSurround },
    { AV_CHAN_SIDE_LEFT, Speaker::leftSurround },
    { AV_CHAN_SIDE_RIGHT, Speaker::rightSurround },
} };

std::optional<Speaker> speakerOf (AVChannel channel)
{
    for (const auto& [ffmpegChannel, speaker] : speakers)
        if (ffmpegChannel == channel)
            return speaker;
    return std::nullopt;
}

bool namesItsSpeakers (const AVChannelLayout& layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE || layout.order == AV_CHANNEL_ORDER_CUSTOM;
}
} // namespace

juce::String describeChannelLayout (const AVChannelLayout& layout)
{
    std::array<char, 128> name{};
    if (av_channel_layout_describe (&layout, name.data(), name.size()) < 0)
        return juce::String (layout.nb_channels) + " channels";
    return juce::String::fromUTF8 (name.data());
}

bool measurableLayout (const AVChannelLayout& layout, std::optional<SurroundLayout>& surround, juce::String& whyNot)
{
    const auto channels = layout.nb_channels;
    surround.reset();
    if (channels == 1 || channels == 2)
        return true;

    if (channels == 5 || channels == 6)
    {
        if (!namesItsSpeakers (layout))
        {
            surround = surroundLayoutFor (channels, 0, whyNot);
            return surround.has_value();
        }

        std::vector<Speaker> named;
        for (int c = 0; c < channels; ++c)
            if (const auto speaker =
                    speakerOf (av_channel_layout_channel_from_index (&layout, static_cast<unsigned> (c))))
                named.push_back (*speaker);
        surround = fivePointLayout (named);
        if (static_cast<int> (named.size()) == channels && surround.has_value())
            return true;

        surround.reset();
        whyNot = "has " + juce::String (channels) + " channels whose layout (" + describeChannelLayout (layout)
                 + ") is neither 5.0 nor 5.1; only mono, stereo, 5.0 and 5.1 can be measured";
        return false;
    }

    whyNot = channels < 1
                 ? juce::String ("has no channels")
                 : "has " + juce::String (channels) + " channels; only mono, stereo, 5.0 and 5.1 can be measured";
    return false;
}

} // namespace vorlund::analyzer
