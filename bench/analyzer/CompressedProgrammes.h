#pragma once

#include "ProcessTiming.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vorlund::bench
{

// A compressed programme the analyzer is timed on beside ffmpeg, and the
// audio stream of it both measure (as ffmpeg's -map 0:a:N).
struct CompressedProgramme
{
    std::string title;
    std::string file;
    int audioStream = 0;
    double seconds = 0.0; // its length
    // Whether to check that both decode it to the same samples (not done for
    // the long FLAC, whose float decode would take gigabytes).
    bool compareDecodes = true;
};

// ffmpeg with `arguments`, quiet but for errors and overwriting its output,
// its log kept in `folder`; false (after printing the log) when it fails.
bool runFfmpeg (const juce::File& folder, Command arguments);

// Made by ffmpeg from the long stereo WAV: the whole of it as AAC in M4A, and
// an MP4 with a small picture and two AAC programmes of it (the second, at a
// higher bit rate, is the one measured). Empty when ffmpeg fails.
std::vector<CompressedProgramme> makeCompressedProgrammes (const juce::File& folder, const std::string& wav,
                                                           double seconds);

// A long FLAC (24-bit stereo, as the WAV is) made by ffmpeg from the WAV of
// `wavSeconds` looped to `seconds`, where reading costs most of the time: as
// ffmpeg writes it, without a seek table, and a copy with the seek table the
// flac tool would write (metaflac). Empty when either fails.
std::vector<CompressedProgramme> makeLongFlac (const juce::File& folder, const std::string& wav, double wavSeconds,
                                               double seconds);

Command meterCommand (const std::string& meter, const CompressedProgramme& programme);
Command ffmpegCommand (const CompressedProgramme& programme);

// Whether vorlund-meter reads exactly the samples ffmpeg decodes: its JSON
// figures for the file and for ffmpeg's 32-bit float WAV of the stream are
// the same, but for the fields naming the file, container and stream.
bool decodesTheSameSamples (const std::string& meter, const CompressedProgramme& programme, const juce::File& folder);

} // namespace vorlund::bench
