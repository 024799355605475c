#pragma once

#include "reading/ChannelLayout.h"

namespace vorlund::analyzer
{

// How a file names the loudspeakers of its channels.
struct ChannelLabels
{
    std::vector<Speaker> speakers; // in channel order; empty when it names none
    juce::String source;           // where they are named, for messages: "WAV channel mask 0x137"
    bool unknownSpeaker = false;   // it names one the meter has no position for
    bool usualOrder = true;        // unnamed channels follow the usual order of their count (not AIFF's)
};

// The most channels a programme may have.
inline constexpr int maxProgrammeChannels = 24;

// The layout to measure numChannels with: the one named with --layout
// (requested, a name --layout accepted; empty when not given), else the one
// the file names, else the usual one for the count; mono and stereo whatever
// their labels. Nothing, with the reason in whyNot (a clause after the
// file's name), otherwise.
std::optional<ChannelLayout> chooseLayout (int numChannels, const ChannelLabels& labels, const juce::String& requested,
                                           juce::String& whyNot);

} // namespace vorlund::analyzer
