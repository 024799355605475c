#pragma once

#include "reading/FfmpegHandles.h"

#include <juce_core/juce_core.h>

#include <istream>
#include <memory>

namespace vorlund::analyzer
{

// A container opened by FFmpeg, its format recognised by its contents, its
// header read and its streams probed: from a file, through the file protocol
// alone (a path is never taken for a URL, and a playlist or reference file
// reaches local files at most), or from a std::istream read once from start
// to end, as a pipe is. FFmpeg's own log is silenced: the analyzer's one line
// per file says what went wrong. No block FFmpeg allocates may exceed 256 MB,
// so that a header's lie cannot take the machine's memory.
struct FfmpegInput
{
    FileIo fileIo; // either reader outlives the format context
    StreamIo streamIo;
    FormatContext format;
};

// nullptr with the reason in whyNot (one clause).
std::unique_ptr<FfmpegInput> openFfmpegInput (const juce::File& file, juce::String& whyNot);
std::unique_ptr<FfmpegInput> openFfmpegInput (std::istream& stream, juce::String& whyNot);

} // namespace vorlund::analyzer
