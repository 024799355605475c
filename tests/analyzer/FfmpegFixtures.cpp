#include "FfmpegFixtures.h"

#include <gmock/gmock.h>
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

std::string audioPacketsMd5 (const juce::File& file)
{
    const auto outcome = test::runProcess (ffmpegPath(), { "-v", "error", "-i", file.getFullPathName().toStdString(),
                                                           "-map", "0:a", "-c", "copy", "-f", "md5", "-" });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (outcome.out, ::testing::StartsWith ("MD5=")) << outcome.err;
    return outcome.out;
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

ReferenceMeasurement measureBeside (const juce::File& file, const juce::File& referenceFile,
                                    std::optional<int> blockSize)
{
    ReferenceMeasurement measured;
    measured.decoded = referenceFile;
    std::vector<std::string> options{ "--json" };
    if (blockSize.has_value())
        options.insert (options.end(), { "--block-size", std::to_string (*blockSize) });
    const auto run = [&options] (const juce::File& measuredFile)
    {
        auto arguments = options;
        arguments.push_back (pathOf (measuredFile));
        return runMeterBinary (arguments);
    };
    const auto ours = run (file);
    const auto theirs = run (referenceFile);
    EXPECT_EQ (ours.exitCode, 0) << ours.err;
    EXPECT_EQ (theirs.exitCode, 0) << theirs.err;
    EXPECT_EQ (ours.err, "");
    measured.report = firstFileReport (ours.out);
    measured.reference = firstFileReport (theirs.out);
    return measured;
}

ReferenceMeasurement measureBesideReferenceDecode (const juce::File& file, int blockSize)
{
    return measureBeside (file, ffmpegReferenceDecode (file), blockSize);
}

} // namespace vorlund::analyzer
