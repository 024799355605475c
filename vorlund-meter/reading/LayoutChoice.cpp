#include "reading/LayoutChoice.h"

namespace vorlund::analyzer
{

namespace
{
// "--layout 7.1.4", "--layout 5.1.4 or 7.1.2": the layouts of that many channels.
juce::String layoutOptionFor (int numChannels)
{
    juce::StringArray names;
    for (const auto& layout : namedLayouts())
        if (layout.numChannels() == numChannels)
            names.add (layout.name);
    if (names.isEmpty())
        return "--layout (the meter knows " + namedLayoutList() + ")";
    return "--layout " + names.joinIntoString (" or ");
}
} // namespace

std::optional<ChannelLayout> chooseLayout (int numChannels, const ChannelLabels& labels, const juce::String& requested,
                                           juce::String& whyNot)
{
    const auto count = juce::String (numChannels);
    if (numChannels < 1)
    {
        whyNot = "has no channels";
        return std::nullopt;
    }
    if (numChannels > maxProgrammeChannels)
    {
        whyNot = "has " + count + " channels; the meter measures at most " + juce::String (maxProgrammeChannels);
        return std::nullopt;
    }

    if (requested.isNotEmpty())
    {
        // --layout takes only the names the meter knows.
        const auto named = layoutNamed (requested).value();
        if (named.numChannels() == numChannels)
            return named;
        whyNot = "has " + count + " channels, but --layout " + named.name + " has " + juce::String (named.numChannels())
                 + "; use " + layoutOptionFor (numChannels);
        return std::nullopt;
    }

    // One or two channels play as mono and stereo whatever they are called.
    if (numChannels <= 2)
        return usualLayoutFor (numChannels);

    if (!labels.speakers.empty() || labels.unknownSpeaker)
    {
        if (!labels.unknownSpeaker && static_cast<int> (labels.speakers.size()) == numChannels)
            if (auto named = layoutOfSpeakers (labels.speakers))
                return named;
        whyNot = "has " + count + " channels whose loudspeakers (" + labels.source
                 + ") make no layout the meter knows; name their layout with " + layoutOptionFor (numChannels);
        return std::nullopt;
    }

    if (labels.usualOrder)
        if (auto usual = usualLayoutFor (numChannels))
            return usual;
    whyNot = "has " + count + " channels that name no loudspeakers"
             + (labels.usualOrder ? juce::String (" and have no usual order") : " in " + labels.source)
             + "; name their layout with " + layoutOptionFor (numChannels);
    return std::nullopt;
}

} // namespace vorlund::analyzer
