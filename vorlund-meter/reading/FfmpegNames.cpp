#include "reading/FfmpegNames.h"

#include <array>
#include <utility>

namespace vorlund::analyzer
{

namespace
{
// FFmpeg's demuxer names, several of which read a family of formats.
constexpr std::array<std::pair<const char*, const char*>, 28> shortNames{ {
    { "wav", "WAV" },
    { "w64", "Wave64" },
    { "aiff", "AIFF" },
    { "flac", "FLAC" },
    { "mp3", "MP3" },
    { "ogg", "Ogg" },
    { "matroska,webm", "Matroska" },
    { "mxf", "MXF" },
    { "aac", "AAC (ADTS)" },
    { "ac3", "AC-3" },
    { "eac3", "E-AC-3" },
    { "asf", "ASF" },
    { "caf", "CAF" },
    { "wv", "WavPack" },
    { "ape", "Monkey's Audio" },
    { "mpegts", "MPEG-TS" },
    { "mpeg", "MPEG-PS" },
    { "avi", "AVI" },
    { "dts", "DTS" },
    { "truehd", "TrueHD" },
    { "mlp", "MLP" },
    { "amr", "AMR" },
    { "au", "AU" },
    { "tta", "TTA" },
    { "mp2", "MP2" },
    { "dsf", "DSF" },
    { "s337m", "SMPTE 337M" },
    { "loas", "AAC (LATM)" },
} };

// The QuickTime demuxer reads MOV, MP4, M4A and 3GP alike; the file's brand tells them apart.
juce::String quickTimeName (const AVDictionary* metadata)
{
    if (metadata == nullptr)
        return "MP4/MOV";
    const auto* brand = av_dict_get (metadata, "major_brand", nullptr, 0);
    const auto text = brand != nullptr ? juce::String (brand->value).trim() : juce::String();
    if (text == "qt")
        return "MOV";
    if (text.startsWith ("M4A") || text.startsWith ("M4B"))
        return "M4A";
    if (text.startsWith ("3g"))
        return "3GP";
    return "MP4";
}
} // namespace

juce::String containerName (const AVInputFormat& format, const AVDictionary* metadata)
{
    const juce::String name (format.name);
    if (name.startsWith ("mov,"))
        return quickTimeName (metadata);
    for (const auto& [demuxer, shortName] : shortNames)
        if (name == demuxer)
            return shortName;
    return format.long_name != nullptr ? juce::String (format.long_name) : name;
}

juce::String ffmpegErrorText (int error)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror (error, text.data(), text.size()) < 0) // a codec's own code, which FFmpeg cannot put in words
        return "damaged data (error " + juce::String (error) + ")";
    return juce::String::fromUTF8 (text.data());
}

} // namespace vorlund::analyzer
