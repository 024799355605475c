#pragma once

#include "MeterBinary.h"
#include "TestSignals.h"

#include <optional>
#include <string>
#include <vector>

namespace vorlund::analyzer
{

// The ffmpeg command, found on the PATH as a shell finds it.
std::string ffmpegPath();

// Runs ffmpeg quietly on the arguments; a test failure, with ffmpeg's
// messages, when it does not succeed.
bool runFfmpeg (const std::vector<std::string>& arguments);

// The MD5 of a file's audio packets as they are (ffmpeg -c copy -f md5),
// which tags written around them leave alone; a test failure when ffmpeg
// cannot read them.
std::string audioPacketsMd5 (const juce::File& file);

// The programme as a 32-bit float WAV, encoded by ffmpeg with the arguments
// given (codec and options) into folder/name.
juce::File encodeWithFfmpeg (const juce::File& folder, const juce::String& name,
                             const juce::AudioBuffer<float>& programme, double sampleRate,
                             const std::vector<std::string>& encoding);

// ffmpeg's own decode of one audio stream of a file, as 32-bit float WAV
// (`ffmpeg -i FILE -map 0:a:N -c:a pcm_f32le`): the samples the analyzer
// must read from the file, exactly.
juce::File ffmpegReferenceDecode (const juce::File& file, int audioStream = 0);

// PCM files that both readers take: WAV of every layout and sample kind, and
// AIFF.
struct PcmFileCase
{
    const char* name;
    int channels;
    test::FileFormat format;
    bool floatingPoint;
};
inline constexpr PcmFileCase pcmFileCases[] = { { "stereo-24-bit", 2, test::FileFormat::wav, false },
                                                { "mono-float", 1, test::FileFormat::wav, true },
                                                { "surround-5.1-24-bit", 6, test::FileFormat::wav, false },
                                                { "stereo-aiff", 2, test::FileFormat::aiff, false } };

// The first file's report in vorlund-meter's JSON, as a JSON object.
juce::var firstFileReport (const std::string& json);

// The same without the fields that name the file, the container and the
// stream, and the notes on how it was read, so that two readings of the
// same samples compare equal.
juce::String measuredFigures (const juce::var& report);

// A file and a reference file, both measured by the built vorlund-meter
// (`--json`) in the same host blocks (its default ones when no size is
// given); a test failure where either run fails or prints to standard error
// for the file.
struct ReferenceMeasurement
{
    juce::File decoded;  // the reference file
    juce::var report;    // the file's report
    juce::var reference; // the reference file's
};
ReferenceMeasurement measureBeside (const juce::File& file, const juce::File& referenceFile,
                                    std::optional<int> blockSize = std::nullopt);

// The same beside ffmpeg's float WAV of the file's first audio stream.
ReferenceMeasurement measureBesideReferenceDecode (const juce::File& file, int blockSize);

} // namespace vorlund::analyzer
