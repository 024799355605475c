#pragma once

#include "reading/FfmpegHandles.h"
#include "reading/OggPageCheck.h"

#include <juce_core/juce_core.h>

#include <istream>
#include <memory>
#include <optional>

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
    // What the reader of a std::istream reads, and the Ogg pages it has let
    // through so far.
    struct Pipe
    {
        std::istream* stream = nullptr;
        OggPageCheck pages;
    };

    Pipe pipe;     // outlives the reader that reads it
    FileIo fileIo; // either reader outlives the format context
    StreamIo streamIo;
    FormatContext format;
    std::optional<OggPageCheck> filePages; // an Ogg file's pages, checked before it is decoded

    // An Ogg container's pages, as far as they have been read; nothing for
    // other containers, or when the bytes do not begin with a page.
    const OggPageCheck* oggPages() const noexcept;
};

// nullptr with the reason in whyNot (one clause).
std::unique_ptr<FfmpegInput> openFfmpegInput (const juce::File& file, juce::String& whyNot);
std::unique_ptr<FfmpegInput> openFfmpegInput (std::istream& stream, juce::String& whyNot);

} // namespace vorlund::analyzer
