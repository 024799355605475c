#pragma once

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavformat/avformat.h>
}

namespace vorlund::analyzer
{

// The container as a report names it ("MP4", "MOV", "Matroska", "Ogg"), or
// FFmpeg's own long name for one without a short name here. The metadata,
// where known, tells MP4 and MOV apart.
juce::String containerName (const AVInputFormat& format, const AVDictionary* metadata = nullptr);

// FFmpeg's text for an error code ("Invalid data found when processing
// input"), or "damaged data" for the codes a decoder keeps to itself.
juce::String ffmpegErrorText (int error);

} // namespace vorlund::analyzer
