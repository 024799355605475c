#include "CompressedProgrammes.h"

#include <cmath>
#include <cstdio>

namespace vorlund::bench
{

bool runFfmpeg (const juce::File& folder, Command arguments)
{
    arguments.insert (arguments.begin(), { "ffmpeg", "-nostdin", "-v", "error", "-y" });
    const auto log = folder.getChildFile ("ffmpeg-encoding.txt").getFullPathName().toStdString();
    if (runToEnd (arguments, log))
        return true;
    std::fprintf (stderr, "ffmpeg failed: %s\n", juce::File (log).loadFileAsString().toRawUTF8());
    return false;
}

namespace
{
// The measured figures of the first file's report; empty when it was not measured.
juce::String figuresOf (const juce::File& json)
{
    auto report = juce::JSON::parse (json.loadFileAsString())["files"][0];
    auto* object = report.getDynamicObject();
    if (object == nullptr || !static_cast<bool> (report["analysed"]))
        return {};
    // What was read and how (a file of two streams notes the one left out), not what was measured.
    for (const auto* name : { "file", "format", "stream", "notes" })
        object->removeProperty (name);
    return juce::JSON::toString (report);
}
} // namespace

std::vector<CompressedProgramme> makeCompressedProgrammes (const juce::File& folder, const std::string& wav,
                                                           double seconds)
{
    const auto aac = folder.getChildFile ("programme.m4a").getFullPathName().toStdString();
    const auto movie = folder.getChildFile ("delivery.mp4").getFullPathName().toStdString();
    const bool made = runFfmpeg (folder, { "-i", wav, "-c:a", "aac", "-b:a", "192k", aac })
                      && runFfmpeg (folder, { "-f",        "lavfi",  "-i",    "testsrc=size=320x180:rate=25",
                                              "-i",        wav,      "-map",  "0:v",
                                              "-map",      "1:a",    "-map",  "1:a",
                                              "-shortest", "-c:v",   "mpeg4", "-q:v",
                                              "8",         "-c:a",   "aac",   "-b:a:0",
                                              "96k",       "-b:a:1", "192k",  movie });
    if (!made)
        return {};
    return { { "AAC in M4A, stereo", aac, 0, seconds },
             { "MP4, picture and two AAC streams, the second", movie, 1, seconds } };
}

std::vector<CompressedProgramme> makeLongFlac (const juce::File& folder, const std::string& wav, double wavSeconds,
                                               double seconds)
{
    const auto plain = folder.getChildFile ("long.flac").getFullPathName().toStdString();
    const auto indexed = folder.getChildFile ("long-seekable.flac").getFullPathName().toStdString();
    const auto loops = static_cast<int> (std::ceil (seconds / wavSeconds)) - 1;
    if (!runFfmpeg (folder, { "-stream_loop", std::to_string (loops), "-i", wav, "-t", std::to_string (seconds), "-c:a",
                              "flac", plain }))
        return {};
    // ffmpeg writes no seek table; the flac tool writes one every 10 s.
    const auto log = folder.getChildFile ("metaflac.txt").getFullPathName().toStdString();
    if (!juce::File (plain).copyFileTo (juce::File (indexed))
        || !runToEnd ({ "metaflac", "--add-seekpoint=10s", indexed }, log))
    {
        std::fprintf (stderr, "could not add a seek table with metaflac\n");
        return {};
    }
    const auto title = "FLAC, 24-bit stereo, " + std::to_string (static_cast<int> (seconds / 60.0)) + " min";
    return { { title + ", no seek table (as ffmpeg writes it)", plain, 0, seconds, false },
             { title + ", seek table every 10 s (as flac writes it)", indexed, 0, seconds, false } };
}

Command meterCommand (const std::string& meter, const CompressedProgramme& programme)
{
    return { meter, "--no-progress", "--stream", std::to_string (programme.audioStream), programme.file };
}

Command ffmpegCommand (const CompressedProgramme& programme)
{
    return {
        "ffmpeg", "-nostats",          "-i", programme.file, "-map", "0:a:" + std::to_string (programme.audioStream),
        "-af",    "ebur128=peak=true", "-f", "null",         "-"
    };
}

bool decodesTheSameSamples (const std::string& meter, const CompressedProgramme& programme, const juce::File& folder)
{
    const auto decoded = folder.getChildFile ("decoded.wav").getFullPathName().toStdString();
    const auto ours = folder.getChildFile ("meter-compressed.json").getFullPathName().toStdString();
    const auto theirs = folder.getChildFile ("meter-decoded.json").getFullPathName().toStdString();
    auto command = meterCommand (meter, programme);
    command.insert (command.begin() + 1, "--json");
    const bool ran = runFfmpeg (folder, { "-i", programme.file, "-map", "0:a:" + std::to_string (programme.audioStream),
                                          "-c:a", "pcm_f32le", decoded })
                     && runToEnd (command, ours) && runToEnd ({ meter, "--no-progress", "--json", decoded }, theirs);
    const auto figures = ran ? figuresOf (juce::File (ours)) : juce::String();
    const auto same = figures.isNotEmpty() && figures == figuresOf (juce::File (theirs));
    juce::File (decoded).deleteFile();
    return same;
}

} // namespace vorlund::bench
