#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// The loudspeakers of a 5.0 or 5.1 programme, whose channels the analyzer
// weights as ITU-R BS.1770 does.
enum class Speaker
{
    left,
    right,
    centre,
    lowFrequencyEffects,
    leftSurround,
    rightSurround
};

struct SurroundLayout
{
    std::vector<Speaker> speakers; // in the file's channel order

    int numChannels() const noexcept { return static_cast<int> (speakers.size()); }
    bool hasLowFrequencyEffects() const noexcept;
    juce::String name() const; // "5.1" or "5.0"
};

// The weight of a speaker's K-weighted power in the loudness sum: 1.0 in
// front, 1.41 (+1.5 dB) for the surrounds, none for the LFE.
double loudnessWeight (Speaker speaker) noexcept;

// "L", "R", "C", "LFE", "Ls", "Rs".
const char* speakerLabel (Speaker speaker) noexcept;

// The speakers in their order when they make 5.0 or 5.1 (back or side
// surrounds alike); nothing otherwise.
std::optional<SurroundLayout> fivePointLayout (std::vector<Speaker> speakers);

// The layout of a five- or six-channel file: from a WAV file's channel mask
// (WAVE_FORMAT_EXTENSIBLE; 0 when it has none), or else the usual order
// L R C LFE Ls Rs (L R C Ls Rs without the LFE) that FLAC and plain WAV files
// follow. Nothing, with the reason in whyNot, for a mask that does not
// describe 5.0 or 5.1.
std::optional<SurroundLayout> surroundLayoutFor (int numChannels, std::uint32_t channelMask, juce::String& whyNot);

} // namespace vorlund::analyzer
