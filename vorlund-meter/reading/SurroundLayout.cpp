#include "reading/SurroundLayout.h"

#include <algorithm>
#include <array>

namespace vorlund::analyzer
{

namespace
{
// The speaker of each bit of a WAV channel mask that 5.0 and 5.1 use, in bit
// order (the order of the channels in the file). Back and side surrounds both
// count as surrounds: 5.1 files carry either pair.
struct MaskBit
{
    std::uint32_t bit;
    Speaker speaker;
};

constexpr std::array<MaskBit, 8> maskBits{ {
    { 0x1, Speaker::left },
    { 0x2, Speaker::right },
    { 0x4, Speaker::centre },
    { 0x8, Speaker::lowFrequencyEffects },
    { 0x10, Speaker::leftSurround },   // back left
    { 0x20, Speaker::rightSurround },  // back right
    { 0x200, Speaker::leftSurround },  // side left
    { 0x400, Speaker::rightSurround }, // side right
} };

// WAVE_FORMAT_EXTENSIBLE's "any order" mask, which says nothing.
constexpr std::uint32_t allSpeakersMask = 0x80000000u;

SurroundLayout standardLayout (int numChannels)
{
    if (numChannels == 6)
        return { { Speaker::left, Speaker::right, Speaker::centre, Speaker::lowFrequencyEffects, Speaker::leftSurround,
                   Speaker::rightSurround } };
    return { { Speaker::left, Speaker::right, Speaker::centre, Speaker::leftSurround, Speaker::rightSurround } };
}

bool isFiveChannelLayout (const std::vector<Speaker>& speakers, bool withLfe)
{
    auto sorted = speakers;
    std::sort (sorted.begin(), sorted.end());
    auto expected = standardLayout (withLfe ? 6 : 5).speakers;
    std::sort (expected.begin(), expected.end());
    return sorted == expected;
}
} // namespace

std::optional<SurroundLayout> fivePointLayout (std::vector<Speaker> speakers)
{
    const auto size = static_cast<int> (speakers.size());
    if ((size != 5 && size != 6) || !isFiveChannelLayout (speakers, size == 6))
        return std::nullopt;
    return SurroundLayout{ std::move (speakers) };
}

bool SurroundLayout::hasLowFrequencyEffects() const noexcept
{
    return std::find (speakers.begin(), speakers.end(), Speaker::lowFrequencyEffects) != speakers.end();
}

juce::String SurroundLayout::name() const { return hasLowFrequencyEffects() ? "5.1" : "5.0"; }

double loudnessWeight (Speaker speaker) noexcept
{
    switch (speaker)
    {
        case Speaker::left:
        case Speaker::right:
        case Speaker::centre:
            return 1.0;
        case Speaker::leftSurround:
        case Speaker::rightSurround:
            return 1.41;
        case Speaker::lowFrequencyEffects:
            break;
    }
    return 0.0;
}

const char* speakerLabel (Speaker speaker) noexcept
{
    switch (speaker)
    {
        case Speaker::left:
            return "L";
        case Speaker::right:
            return "R";
        case Speaker::centre:
            return "C";
        case Speaker::lowFrequencyEffects:
            return "LFE";
        case Speaker::leftSurround:
            return "Ls";
        case Speaker::rightSurround:
            return "Rs";
    }
    return "?";
}

std::optional<SurroundLayout> surroundLayoutFor (int numChannels, std::uint32_t channelMask, juce::String& whyNot)
{
    if (numChannels != 5 && numChannels != 6)
    {
        whyNot = "has " + juce::String (numChannels) + " channels; only mono, stereo, 5.0 and 5.1 can be measured";
        return std::nullopt;
    }

    if (channelMask == 0 || channelMask == allSpeakersMask)
        return standardLayout (numChannels);

    SurroundLayout layout;
    bool unknownSpeaker = false;
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1)
    {
        if ((channelMask & bit) == 0)
            continue;
        const auto known = std::find_if (maskBits.begin(), maskBits.end(), [bit] (auto m) { return m.bit == bit; });
        if (known == maskBits.end())
            unknownSpeaker = true;
        else
            layout.speakers.push_back (known->speaker);
    }

    if (unknownSpeaker || layout.numChannels() != numChannels || !fivePointLayout (layout.speakers).has_value())
    {
        whyNot = "has " + juce::String (numChannels) + " channels whose speaker layout (WAV channel mask 0x"
                 + juce::String::toHexString (static_cast<juce::int64> (channelMask))
                 + ") is neither 5.0 nor 5.1; only mono, stereo, 5.0 and 5.1 can be measured";
        return std::nullopt;
    }
    return layout;
}

} // namespace vorlund::analyzer
