#include "reading/ChannelLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorlund::analyzer
{

namespace
{
using S = Speaker;

LayoutChannel at (Speaker speaker, const char* label, double azimuth, double elevation = 0.0)
{
    return { speaker, label, { azimuth, elevation, false } };
}

LayoutChannel lfe (Speaker speaker = S::lowFrequency, const char* label = "LFE")
{
    return { speaker, label, { 0.0, -30.0, true } };
}

// The loudspeakers of the layouts, as ITU-R BS.2051 places them: its
// systems A (stereo), B (5.1), C (5.1.2), D (5.1.4), H (22.2), I (7.1) and
// J (7.1.4); the rest from the same positions. A layout's single pair of
// surrounds stands at +-110 degrees; where there are side and back pairs,
// the sides stand at +-90 and the backs at +-135.
std::vector<ChannelLayout> makeNamedLayouts()
{
    const auto l = at (S::frontLeft, "L", 30.0);
    const auto r = at (S::frontRight, "R", -30.0);
    const auto c = at (S::frontCentre, "C", 0.0);
    const auto ls = at (S::backLeft, "Ls", 110.0);
    const auto rs = at (S::backRight, "Rs", -110.0);
    const auto sideLs = at (S::sideLeft, "Ls", 110.0);
    const auto sideRs = at (S::sideRight, "Rs", -110.0);
    const auto cs = at (S::backCentre, "Cs", 180.0);
    const auto lss = at (S::sideLeft, "Lss", 90.0);
    const auto rss = at (S::sideRight, "Rss", -90.0);
    const auto lrs = at (S::backLeft, "Lrs", 135.0);
    const auto rrs = at (S::backRight, "Rrs", -135.0);
    const auto ltf30 = at (S::topFrontLeft, "Ltf", 30.0, 30.0);
    const auto rtf30 = at (S::topFrontRight, "Rtf", -30.0, 30.0);
    const auto ltb110 = at (S::topBackLeft, "Ltb", 110.0, 30.0);
    const auto rtb110 = at (S::topBackRight, "Rtb", -110.0, 30.0);
    const auto ltf45 = at (S::topFrontLeft, "Ltf", 45.0, 30.0);
    const auto rtf45 = at (S::topFrontRight, "Rtf", -45.0, 30.0);
    const auto ltb135 = at (S::topBackLeft, "Ltb", 135.0, 30.0);
    const auto rtb135 = at (S::topBackRight, "Rtb", -135.0, 30.0);

    return {
        { "mono", { at (S::frontCentre, "M", 0.0) } },
        { "stereo", { l, r } },
        { "3.0", { l, r, c } },
        { "quad", { l, r, ls, rs } },
        { "4.0", { l, r, c, cs } },
        { "5.0", { l, r, c, ls, rs } },
        { "5.1", { l, r, c, lfe(), ls, rs } },
        { "6.1", { l, r, c, lfe(), cs, sideLs, sideRs } },
        { "7.0", { l, r, c, lrs, rrs, lss, rss } },
        { "7.1", { l, r, c, lfe(), lrs, rrs, lss, rss } },
        { "5.1.2", { l, r, c, lfe(), ls, rs, ltf30, rtf30 } },
        { "5.1.4", { l, r, c, lfe(), ls, rs, ltf30, rtf30, ltb110, rtb110 } },
        { "7.1.2", { l, r, c, lfe(), lrs, rrs, lss, rss, ltf45, rtf45 } },
        { "7.1.4", { l, r, c, lfe(), lrs, rrs, lss, rss, ltf45, rtf45, ltb135, rtb135 } },
        { "22.2",
          {
              at (S::frontLeft, "FL", 60.0),
              at (S::frontRight, "FR", -60.0),
              at (S::frontCentre, "FC", 0.0),
              lfe (S::lowFrequency, "LFE1"),
              at (S::backLeft, "BL", 135.0),
              at (S::backRight, "BR", -135.0),
              at (S::frontLeftOfCentre, "FLc", 30.0),
              at (S::frontRightOfCentre, "FRc", -30.0),
              at (S::backCentre, "BC", 180.0),
              at (S::sideLeft, "SiL", 90.0),
              at (S::sideRight, "SiR", -90.0),
              at (S::topCentre, "TpC", 0.0, 90.0),
              at (S::topFrontLeft, "TpFL", 45.0, 30.0),
              at (S::topFrontCentre, "TpFC", 0.0, 30.0),
              at (S::topFrontRight, "TpFR", -45.0, 30.0),
              at (S::topBackLeft, "TpBL", 135.0, 30.0),
              at (S::topBackCentre, "TpBC", 180.0, 30.0),
              at (S::topBackRight, "TpBR", -135.0, 30.0),
              lfe (S::lowFrequency2, "LFE2"),
              at (S::topSideLeft, "TpSiL", 90.0, 30.0),
              at (S::topSideRight, "TpSiR", -90.0, 30.0),
              at (S::bottomFrontCentre, "BtFC", 0.0, -30.0),
              at (S::bottomFrontLeft, "BtFL", 45.0, -30.0),
              at (S::bottomFrontRight, "BtFR", -45.0, -30.0),
          } },
    };
}

// Back and side surrounds swapped, the one pair for the other.
Speaker otherSurround (Speaker speaker)
{
    constexpr std::pair<Speaker, Speaker> pairs[] = {
        { S::backLeft, S::sideLeft },
        { S::backRight, S::sideRight },
    };
    for (const auto& [back, side] : pairs)
    {
        if (speaker == back)
            return side;
        if (speaker == side)
            return back;
    }
    return speaker;
}

// The layout's channels in the order of the speakers, when it is made of
// exactly these.
std::optional<ChannelLayout> inTheirOrder (const ChannelLayout& layout, const std::vector<Speaker>& speakers)
{
    if (layout.numChannels() != static_cast<int> (speakers.size()))
        return std::nullopt;
    ChannelLayout ordered{ layout.name, {} };
    std::vector<bool> used (layout.channels.size(), false);
    for (const auto speaker : speakers)
    {
        const auto found = std::find_if (layout.channels.begin(), layout.channels.end(),
                                         [&] (const LayoutChannel& channel)
                                         {
                                             const auto index = static_cast<size_t> (&channel - layout.channels.data());
                                             return !used[index] && channel.speaker == speaker;
                                         });
        if (found == layout.channels.end())
            return std::nullopt;
        used[static_cast<size_t> (found - layout.channels.begin())] = true;
        ordered.channels.push_back (*found);
    }
    return ordered;
}
} // namespace

double loudnessWeight (const SpeakerPosition& position) noexcept
{
    if (position.lowFrequencyEffects)
        return 0.0;
    const auto azimuth = std::abs (position.azimuth);
    if (std::abs (position.elevation) < 30.0 && azimuth >= 60.0 && azimuth <= 120.0)
        return 1.41;
    return 1.0;
}

juce::StringArray ChannelLayout::labels() const
{
    juce::StringArray result;
    for (const auto& channel : channels)
        result.add (channel.label);
    return result;
}

const std::vector<ChannelLayout>& namedLayouts()
{
    static const auto layouts = makeNamedLayouts();
    return layouts;
}

juce::String namedLayoutList()
{
    juce::StringArray names;
    for (const auto& layout : namedLayouts())
        names.add (layout.name);
    return names.joinIntoString (", ");
}

std::optional<ChannelLayout> layoutNamed (const juce::String& name)
{
    for (const auto& layout : namedLayouts())
        if (layout.name.equalsIgnoreCase (name.trim()))
            return layout;
    return std::nullopt;
}

std::optional<ChannelLayout> layoutOfSpeakers (const std::vector<Speaker>& speakers)
{
    // A file with both pairs names the same set either way round, and its
    // exact match comes first.
    std::vector<Speaker> swapped;
    for (const auto speaker : speakers)
        swapped.push_back (otherSurround (speaker));

    const std::vector<Speaker>* const namings[] = { &speakers, &swapped };
    for (const auto& layout : namedLayouts())
        for (const auto* named : namings)
            if (auto ordered = inTheirOrder (layout, *named))
                return ordered;
    return std::nullopt;
}

std::optional<Speaker> speakerNumbered (int number) noexcept
{
    if ((number >= 0 && number <= 17) || number == 31 || number == 32 || (number >= 35 && number <= 40))
        return static_cast<Speaker> (number);
    return std::nullopt;
}

std::optional<ChannelLayout> usualLayoutFor (int numChannels)
{
    static const char* const usual[] = { "mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1" };
    if (numChannels < 1 || numChannels > static_cast<int> (std::size (usual)))
        return std::nullopt;
    return layoutNamed (usual[numChannels - 1]);
}

} // namespace vorlund::analyzer
