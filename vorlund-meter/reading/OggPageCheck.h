#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace vorlund::analyzer
{

// Follows an Ogg file's pages as its bytes go by, in order, and tells what
// FFmpeg's demuxer does not: a page whose CRC does not match, or bytes where
// a page should begin (the demuxer skips both and reads on), and whether
// every logical stream that began ended with a page flagged end-of-stream
// (a file cut off has an incomplete last page, or none so flagged). A
// chained file is stream after stream, each with its own pages; an ID3v2
// tag in front is passed over.
class OggPageCheck
{
public:
    void feed (const std::uint8_t* bytes, std::size_t size);

    // False once the bytes turned out not to begin with an Ogg page; nothing
    // more is looked at then.
    bool isOgg() const noexcept { return !notOgg; }

    // Where the first page that does not check out begins, in bytes from the
    // start.
    std::optional<std::int64_t> firstDamage() const noexcept { return damageAt; }
    // Whether it failed its CRC, rather than not being a page at all.
    bool damageIsCrcMismatch() const noexcept { return crcMismatch; }

    // Once every byte has been fed: no page cut off, every stream ended.
    bool endsCleanly() const noexcept { return pagesSeen > 0 && page.empty() && openStreams.empty(); }

private:
    void takePage();
    void damaged (bool crc);

    std::vector<std::uint8_t> page; // the page being gathered, from its first byte
    std::size_t pageSize = 0;       // known once the segment table is in; 0 before
    std::int64_t pageStart = 0;
    std::int64_t pagesSeen = 0;
    std::set<std::uint32_t> openStreams;
    std::optional<std::int64_t> damageAt;
    bool crcMismatch = false;
    bool notOgg = false;
    bool leadLookedAt = false;     // whether an ID3v2 tag comes first
    std::int64_t tagBytesLeft = 0; // of that tag, still to be passed over
};

// Every page of an Ogg file, read from start to end; nothing when it cannot
// be read.
std::optional<OggPageCheck> checkOggFile (const juce::File& file);

} // namespace vorlund::analyzer
