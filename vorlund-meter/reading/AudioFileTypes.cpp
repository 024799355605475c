#include "reading/AudioFileTypes.h"

#include <array>

namespace vorlund::analyzer
{

namespace
{
// The one list of extensions folders are searched for. Any file can still be
// named on the command line, whatever its extension: its contents decide.
constexpr std::array<const char*, 46> extensions{ {
    // WAV, AIFF and FLAC, and their relatives
    "wav",
    "wave",
    "bwf",
    "rf64",
    "w64",
    "aif",
    "aiff",
    "aifc",
    "flac",
    "caf",
    // compressed music and broadcast audio
    "mp3",
    "mp2",
    "m4a",
    "m4b",
    "aac",
    "ac3",
    "eac3",
    "ec3",
    "dts",
    "thd",
    "mlp",
    "ogg",
    "oga",
    "opus",
    "wma",
    "wv",
    "ape",
    "tta",
    "amr",
    "au",
    "mka",
    // video deliveries with their sound
    "mp4",
    "m4v",
    "mov",
    "mxf",
    "mkv",
    "webm",
    "avi",
    "asf",
    "ts",
    "m2ts",
    "mts",
    "mpg",
    "mpeg",
    "vob",
    "3gp",
} };
} // namespace

bool isAudioFileName (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase().fromFirstOccurrenceOf (".", false, false);
    for (const auto* known : extensions)
        if (extension == known)
            return true;
    return false;
}

juce::String audioFileExtensions()
{
    juce::StringArray names;
    for (const auto* known : extensions)
        names.add (known);
    return names.joinIntoString (" ");
}

} // namespace vorlund::analyzer
