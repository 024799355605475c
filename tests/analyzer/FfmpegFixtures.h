#pragma once

#include "MeterBinary.h"
#include "TestSignals.h"

#include <string>
#include <vector>

namespace vorlund::analyzer
{

// The ffmpeg command, found on the PATH as a shell finds it.
std::string ffmpegPath();

// Runs ffmpeg quietly on the arguments; a test failure, with ffmpeg's
// messages, when it does not succeed.
bool runFfmpeg (const std::vector<std::string>& arguments);

// The programme as a 32-bit float WAV, encoded by ffmpeg with the arguments
// given (codec and options) into folder/name.
juce::File encodeWithFfmpeg (const juce::File& folder, const juce::String& name,
                             const juce::AudioBuffer<float>& programme, double sampleRate,
                             const std::vector<std::string>& encoding);

// ffmpeg's own decode of one audio stream of a file, as 32-bit float WAV
// (`ffmpeg -i FILE -map 0:a:N -c:a pcm_f32le`): the samples the analyzer
// must read from the file, exactly.
juce::File ffmpegReferenceDecode (const juce::File& file, int audioStream = 0);

// The first file's report in vorlund-meter's JSON, as a JSON object.
juce::var firstFileReport (const std::string& json);

// The same without the fields that name the file, the container and the
// stream, so that two readings of the same samples compare equal.
juce::String measuredFigures (const juce::var& report);

} // namespace vorlund::analyzer
