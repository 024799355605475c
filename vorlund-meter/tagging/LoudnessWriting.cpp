#include "tagging/LoudnessWriting.h"

#include "tagging/TagWriter.h"

#include <array>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
bool isWaveFile (const juce::File& file)
{
    std::array<char, 12> head{};
    juce::FileInputStream in (file);
    if (in.failedToOpen() || in.read (head.data(), 12) != 12)
        return false;
    const bool form = std::memcmp (head.data(), "RIFF", 4) == 0 || std::memcmp (head.data(), "RF64", 4) == 0
                      || std::memcmp (head.data(), "BW64", 4) == 0;
    return form && std::memcmp (head.data() + 8, "WAVE", 4) == 0;
}
} // namespace

LoudnessWrite writeLoudness (const juce::File& file, const AnalysisResult& measured,
                             const std::optional<LoudnessFigures>& album, const LoudnessWriteRequest& request,
                             const std::optional<FileIdentity>& measuredAs)
{
    LoudnessWrite write;
    write.dryRun = request.dryRun;
    const bool wave = isWaveFile (file);

    if (wave && request.bext)
    {
        write.bext = writeBextLoudness (file, bextLoudnessFor (measured), request.dryRun, write.error, measuredAs);
        if (write.bext.has_value())
            write.notKept = write.bext->notKept;
        return write;
    }
    if (wave)
    {
        write.error = "players read no ReplayGain tags from WAV files; --write-bext writes a WAV file's loudness "
                      "into its bext chunk";
        return write;
    }
    if (!request.replayGain)
    {
        write.error = "not a WAV file; --write-bext writes into WAV files (--tag replaygain tags FLAC, Ogg Vorbis, "
                      "Opus, MP3 and M4A files)";
        return write;
    }

    const auto family = detectTagFamily (file, write.error);
    if (!family.has_value())
        return write;
    const LoudnessFigures track{ measured.integratedLufs, measured.maxTruePeakDbtp };
    write.tags = gainTagFields (*family, track, album);
    for (const auto& key : gainTagsWithoutValue (*family, track, album))
        if (readTagField (file, *family, key).isNotEmpty())
            write.removedTags.push_back (key);

    // A file with nothing to change is left alone, checks and all.
    const bool changes = !write.tags.empty() || !write.removedTags.empty();
    if (changes && request.dryRun && !canRewriteWithTags (file, measuredAs, write.error))
        return write;
    if (changes && !request.dryRun
        && !writeTagFields (file, *family, { write.tags, write.removedTags }, write.error, measuredAs, &write.notKept))
        return write;
    write.tagFamily = family;
    return write;
}

} // namespace vorlund::analyzer
