#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace vorlund::analyzer
{

// A WAV file written to a stream that its writer could not seek back on
// (`ffmpeg -f wav - > file.wav`, sox, arecord to a pipe) keeps the sizes it
// started with: placeholders such as 0, 0xffffffff, arecord's 2 GiB or sox's
// 0x7ffff000, in a data chunk that then runs to the end of the file. A
// recorder's file cut off has other sizes, which announce more than is
// there: that one is truncated, not this.
struct WavPlaceholderSizes
{
    std::uint32_t claimedDataBytes = 0;
    std::int64_t dataSizeAt = 0;  // where the data chunk's size sits in the file
    std::uint32_t frameBytes = 0; // the format chunk's block align
    std::int64_t wholeFrames = 0; // what the file holds to its end
    bool endsInAFrame = false;    // bytes of a partial frame after the last whole one
};

// Nothing when the file is not a RIFF WAVE file, or its sizes are real.
std::optional<WavPlaceholderSizes> findWavPlaceholderSizes (juce::InputStream& stream);

// The file as if its writer had gone back and set the sizes: the RIFF size
// to the file's, the data chunk's to its whole frames. Every other byte reads
// as it is.
std::unique_ptr<juce::InputStream> withSizesSet (std::unique_ptr<juce::InputStream> file,
                                                 const WavPlaceholderSizes& sizes);

// The note the report gives such a file, and its first clause, which a
// refusal to write into it gives.
juce::String describePlaceholderSizes (const WavPlaceholderSizes& sizes);
juce::String placeholderSizesClause (const WavPlaceholderSizes& sizes);

} // namespace vorlund::analyzer
