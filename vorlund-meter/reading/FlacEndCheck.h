#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

enum class FlacEnd
{
    complete,      // the last sample the stream header announces can be decoded
    truncated,     // the stream ends before it
    lengthUnknown, // the header announces no length, so nothing can be missing
    unreadable
};

// JUCE's FLAC reader returns silence where a cut-off stream has no frames
// left. Seeking the decoder to the last announced sample is a cheap way to
// tell a complete stream from a cut one without decoding it all.
FlacEnd checkFlacEnd (const juce::File& file);

} // namespace vorlund::analyzer
