#include "tagging/ReplayGain.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorlund::analyzer
{

juce::String tagFamilyName (TagFamily family)
{
    switch (family)
    {
        case TagFamily::flac:
            return "FLAC";
        case TagFamily::oggVorbis:
            return "Ogg Vorbis";
        case TagFamily::opus:
            return "Opus";
        case TagFamily::mp3:
            return "MP3";
        case TagFamily::adtsAac:
            return "AAC (ADTS)";
        case TagFamily::mp4:
            return "M4A";
    }
    return {};
}

juce::String replayGainText (double integratedLufs)
{
    // + 0.0 keeps a gain that rounds to zero from reading "-0.00".
    const double gain = std::round ((replayGainReferenceLufs - integratedLufs) * 100.0) / 100.0 + 0.0;
    return juce::String (gain, 2) + " dB";
}

juce::String replayGainPeakText (double truePeakDbtp)
{
    const double ratio = std::isfinite (truePeakDbtp) ? std::pow (10.0, truePeakDbtp / 20.0) : 0.0;
    return juce::String (ratio, 6);
}

juce::String r128GainText (double integratedLufs)
{
    const double steps = std::round ((r128ReferenceLufs - integratedLufs) * 256.0);
    const auto limit = static_cast<double> (std::numeric_limits<std::int16_t>::max());
    return juce::String (static_cast<int> (std::clamp (steps, -limit - 1.0, limit)));
}

std::vector<TagField> gainTagFields (TagFamily family, const LoudnessFigures& track,
                                     const std::optional<LoudnessFigures>& album)
{
    std::vector<TagField> fields;
    const auto add = [&] (const char* scope, const LoudnessFigures& figures)
    {
        if (!std::isfinite (figures.integratedLufs))
            return;
        const juce::String upperScope (scope);
        if (family == TagFamily::opus)
        {
            // Opus players read no peak: the decoder's output is what it is.
            fields.push_back ({ "R128_" + upperScope + "_GAIN", r128GainText (figures.integratedLufs) });
            return;
        }
        fields.push_back ({ "REPLAYGAIN_" + upperScope + "_GAIN", replayGainText (figures.integratedLufs) });
        fields.push_back ({ "REPLAYGAIN_" + upperScope + "_PEAK", replayGainPeakText (figures.maxTruePeakDbtp) });
    };
    add ("TRACK", track);
    if (album.has_value())
        add ("ALBUM", *album);
    return fields;
}

std::vector<juce::String> gainTagsWithoutValue (TagFamily family, const LoudnessFigures& track,
                                                const std::optional<LoudnessFigures>& album)
{
    std::vector<juce::String> keys;
    const auto add = [&] (const char* scope, const LoudnessFigures& figures)
    {
        if (std::isfinite (figures.integratedLufs))
            return;
        const juce::String upperScope (scope);
        if (family == TagFamily::opus)
        {
            keys.push_back ("R128_" + upperScope + "_GAIN");
            return;
        }
        keys.push_back ("REPLAYGAIN_" + upperScope + "_GAIN");
        keys.push_back ("REPLAYGAIN_" + upperScope + "_PEAK");
    };
    add ("TRACK", track);
    if (album.has_value())
        add ("ALBUM", *album);
    return keys;
}

} // namespace vorlund::analyzer
