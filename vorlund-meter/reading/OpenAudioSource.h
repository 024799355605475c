#pragma once

#include "reading/AudioSource.h"

#include <juce_core/juce_core.h>

#include <istream>
#include <memory>
#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// The name that stands for standard input.
inline const juce::String standardInputName{ "-" };

// Opens a programme for measuring: WAV and AIFF files with JUCE's readers
// (fuzzed, and the fastest way to them), FLAC files with libFLAC, anything
// else, and standard input, with FFmpeg's. name: a path, relative to the working folder, or "-".
// audioStream: the Nth audio stream (from 0, as ffmpeg's -map 0:a:N), or the
// one FFmpeg calls best. audioStreams: several streams, counted the same way,
// taken as one programme (see StreamProgramme); empty when not asked for.
// nullptr with the reason in whyNot (one clause).
std::unique_ptr<AudioSource> openAudioSource (const juce::String& name, std::optional<int> audioStream,
                                              std::istream* standardInput, juce::String& whyNot,
                                              const std::vector<int>& audioStreams = {});

} // namespace vorlund::analyzer
