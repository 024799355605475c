#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// A programme's loudness and true peak, as the gain tags are computed from.
struct LoudnessFigures
{
    double integratedLufs = 0.0; // -infinity for silence
    double maxTruePeakDbtp = 0.0;
};

// The families of files whose players read gain tags, each with its own
// fields: ReplayGain 2.0 everywhere but Opus, whose own R128 fields say the
// gain relative to its header's output gain in the header's units.
enum class TagFamily
{
    flac,
    oggVorbis,
    opus,
    mp3,
    adtsAac, // a raw AAC stream that already carries an ID3v2 tag, kept in it as in MP3
    mp4
};

juce::String tagFamilyName (TagFamily family); // "FLAC", "Ogg Vorbis", "Opus", "MP3", "AAC (ADTS)", "M4A"

// One tag, named as in Vorbis comments; the writer puts it where each
// family keeps such a tag.
struct TagField
{
    juce::String key;
    juce::String value;
};

inline constexpr double replayGainReferenceLufs = -18.0;
inline constexpr double r128ReferenceLufs = -23.0;

// "-5.25 dB": the gain that brings the programme to -18 LUFS, two decimals.
juce::String replayGainText (double integratedLufs);

// "0.891251": the true peak as a linear ratio to full scale, six decimals.
juce::String replayGainPeakText (double truePeakDbtp);

// "-1344": the gain to -23 LUFS in 1/256 dB (Q7.8), as a decimal integer.
juce::String r128GainText (double integratedLufs);

// The fields to write: the track's, and the album's when given. A silent
// programme (or album) has no gain, so its fields are left out.
std::vector<TagField> gainTagFields (TagFamily family, const LoudnessFigures& track,
                                     const std::optional<LoudnessFigures>& album);

// The fields of the scopes that have no gain (a silent track, or album when
// given), which an earlier measurement may have left: players would apply
// a gain that belongs to other audio, so they are removed.
std::vector<juce::String> gainTagsWithoutValue (TagFamily family, const LoudnessFigures& track,
                                                const std::optional<LoudnessFigures>& album);

} // namespace vorlund::analyzer
