#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// The loudspeakers a file can name for its channels. The values are FFmpeg's
// AVChannel numbers, and for the first eighteen also the bit numbers of a
// WAV file's channel mask (WAVE_FORMAT_EXTENSIBLE), which they share.
enum class Speaker
{
    frontLeft = 0,
    frontRight = 1,
    frontCentre = 2,
    lowFrequency = 3,
    backLeft = 4,
    backRight = 5,
    frontLeftOfCentre = 6,
    frontRightOfCentre = 7,
    backCentre = 8,
    sideLeft = 9,
    sideRight = 10,
    topCentre = 11,
    topFrontLeft = 12,
    topFrontCentre = 13,
    topFrontRight = 14,
    topBackLeft = 15,
    topBackCentre = 16,
    topBackRight = 17,
    wideLeft = 31,
    wideRight = 32,
    lowFrequency2 = 35,
    topSideLeft = 36,
    topSideRight = 37,
    bottomFrontCentre = 38,
    bottomFrontLeft = 39,
    bottomFrontRight = 40,
};

// The loudspeaker of an AVChannel or WAV mask bit number; nothing for one
// the meter has no position for.
std::optional<Speaker> speakerNumbered (int number) noexcept;

// Where a loudspeaker stands, as ITU-R BS.2051 places it for a layout: in
// degrees, azimuth positive to the left of straight ahead, elevation upwards.
struct SpeakerPosition
{
    double azimuth = 0.0;
    double elevation = 0.0;
    bool lowFrequencyEffects = false;
};

// The weight of a channel's K-weighted power in the loudness sum, after ITU-R
// BS.1770-4: 1.41 (+1.5 dB) below 30 degrees of elevation between 60 and 120
// degrees of azimuth either side, none for an LFE, 1.0 everywhere else.
double loudnessWeight (const SpeakerPosition& position) noexcept;

struct LayoutChannel
{
    Speaker speaker;
    juce::String label; // "L", "Ls", "Ltf"
    SpeakerPosition position;
};

// A programme's loudspeakers, in the order of its channels.
struct ChannelLayout
{
    juce::String name; // "stereo", "5.1", "7.1.4"
    std::vector<LayoutChannel> channels;

    int numChannels() const noexcept { return static_cast<int> (channels.size()); }
    juce::StringArray labels() const;
};

// Every layout the meter knows by name, each in its usual channel order.
const std::vector<ChannelLayout>& namedLayouts();

// Their names, "mono, stereo, 3.0, ...", for help and messages.
juce::String namedLayoutList();

// The named layout; nothing for a name the meter does not know.
std::optional<ChannelLayout> layoutNamed (const juce::String& name);

// The named layout made of these loudspeakers, in their order. In a layout
// with one pair of surrounds, a back pair and a side pair are the same pair
// (5.1 files carry either). Nothing when no named layout matches.
std::optional<ChannelLayout> layoutOfSpeakers (const std::vector<Speaker>& speakers);

// The layout of channels that name no loudspeakers, by their count in the
// order WAV and FLAC give them (mono, stereo, 3.0, quad, 5.0, 5.1, 6.1,
// 7.1); nothing for another count.
std::optional<ChannelLayout> usualLayoutFor (int numChannels);

} // namespace vorlund::analyzer
