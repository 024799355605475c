#include "FfmpegFixtures.h"

#include <gtest/gtest.h>

namespace vorlund::analyzer
{

std::string ffmpegPath()
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (const auto candidate = juce::File (folder).getChildFile ("ffmpeg");
            folder.isNotEmpty() && candidate.existsAsFile())
            return candidate.getFullPathName().toStdString();
    return "/usr/bin/ffmpeg";
}

bool runFfmpeg (const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{ "-nostdin", "-hide_banner", "-v", "error", "-y" };
    all.insert (all.end(), arguments.begin(), arguments.end());
    const auto outcome = test::runProcess (ffmpegPath(), all);
    EXPECT_EQ (outcome.exitCode, 0) << "ffmpeg failed:\n" << outcome.err;
    return outcome.exitCode == 0;
}

juce::File encodeWithFfmpeg (const juce::File& folder, const juce::String& name,
                             const juce::AudioBuffer<float>& programme, double sampleRate,
                             const std::vector<std::string>& encoding)
{
    const auto source =
        test::writeAudioFile (folder, name + "-source", programme, sampleRate, test::FileFormat::wav, true);
    const auto encoded = folder.getChildFile (name);
    std::vector<std::string> arguments{ "-i", source.getFullPathName().toStdString() };
    arguments.insert (arguments.end(), encoding.begin(), encoding.end());
    arguments.push_back (encoded.getFullPathName().toStdString());
    runFfmpeg (arguments);
    return encoded;
}

juce::File ffmpegReferenceDecode (const juce::File& file, int audioStream)
{
    const auto decoded =
        file.getSiblingFile (file.getFileNameWithoutExtension() + "-a" + juce::String (audioStream) + "-decoded.wav");
    runFfmpeg ({ "-i", file.getFullPathName().toStdString(), "-map", "0:a:" + std::to_string (audioStream), "-c:a",
                 "pcm_f32le", decoded.getFullPathName().toStdString() });
    return decoded;
}

juce::var firstFileReport (const std::string& json)
{
    const auto document = juce::JSON::parse (juce::String (json));
    return document["files"][0];
}

juce::String measuredFigures (const juce::var& report)
{
    EXPECT_TRUE (static_cast<bool> (report["analysed"])) << juce::JSON::toString (report);
    const auto copy = report.clone();
    if (auto* object = copy.getDynamicObject())
        for (const auto* name : { "file", "format", "stream", "notes" })
            object->removeProperty (name);
    return juce::JSON::toString (copy, true);
}

ReferenceMeasurement measureBesideReferenceDecode (const juce::File& file, int blockSize)
{
    ReferenceMeasurement measured;
    measured.decoded = ffmpegReferenceDecode (file);
    const auto block = std::to_string (blockSize);
    const auto ours = runMeterBinary ({ "--json", "--block-size", block, pathOf (file) });
    const auto theirs = runMeterBinary ({ "--json", "--block-size", block, pathOf (measured.decoded) });
    EXPECT_EQ (ours.exitCode, 0) << ours.err;
    EXPECT_EQ (theirs.exitCode, 0) << theirs.err;
    EXPECT_EQ (ours.err, "");
    measured.report = firstFileReport (ours.out);
    measured.reference = firstFileReport (theirs.out);
    return measured;
}

} // namespace vorlund::analyzer
