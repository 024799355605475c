#include "reading/OggPageCheck.h"

extern "C"
{
#include <libavutil/crc.h>
}

#include <algorithm>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
constexpr std::size_t headerBytes = 27;
constexpr std::size_t id3v2HeaderBytes = 10;
constexpr std::size_t crcAt = 22;
constexpr std::uint8_t beginsStream = 0x02;
constexpr std::uint8_t endsStream = 0x04;

// Ogg's CRC-32 (polynomial 0x04c11db7, most significant bit first, from 0)
// over the page with its CRC field counted as zeros. FFmpeg's table works
// on the CRC byte-swapped, so its result reads as the field read big-endian,
// as FFmpeg's own Ogg demuxer compares it.
std::uint32_t pageCrc (const std::vector<std::uint8_t>& page)
{
    static constexpr std::uint8_t zeroedField[4]{};
    const auto* table = av_crc_get_table (AV_CRC_32_IEEE);
    auto crc = av_crc (table, 0, page.data(), crcAt);
    crc = av_crc (table, crc, zeroedField, sizeof (zeroedField));
    return av_crc (table, crc, page.data() + crcAt + 4, page.size() - crcAt - 4);
}

std::uint32_t bigEndian32 (const std::uint8_t* bytes)
{
    return std::uint32_t (bytes[0]) << 24 | std::uint32_t (bytes[1]) << 16 | std::uint32_t (bytes[2]) << 8
           | std::uint32_t (bytes[3]);
}

std::uint32_t littleEndian32 (const std::uint8_t* bytes)
{
    return std::uint32_t (bytes[0]) | std::uint32_t (bytes[1]) << 8 | std::uint32_t (bytes[2]) << 16
           | std::uint32_t (bytes[3]) << 24;
}
} // namespace

void OggPageCheck::damaged (bool crc)
{
    if (pagesSeen == 0 && !crc)
        notOgg = true;
    else if (!damageAt.has_value())
    {
        damageAt = pageStart;
        crcMismatch = crc;
    }
}

void OggPageCheck::feed (const std::uint8_t* bytes, std::size_t size)
{
    // Gathers the page up to its first `end` bytes; false while more are needed.
    const auto gather = [this, &bytes, &size] (std::size_t end)
    {
        const auto taken = std::min (size, end - std::min (end, page.size()));
        page.insert (page.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        return page.size() >= end;
    };

    // An ID3v2 tag in front, which FFmpeg reads past: the pages after it are checked.
    if (!leadLookedAt)
    {
        if (!gather (id3v2HeaderBytes))
            return;
        leadLookedAt = true;
        if (std::memcmp (page.data(), "ID3", 3) == 0)
        {
            const auto tagSize = std::int64_t (page[6] & 0x7f) << 21 | std::int64_t (page[7] & 0x7f) << 14
                                 | std::int64_t (page[8] & 0x7f) << 7 | std::int64_t (page[9] & 0x7f);
            pageStart = static_cast<std::int64_t> (id3v2HeaderBytes) + tagSize + ((page[5] & 0x10) != 0 ? 10 : 0);
            tagBytesLeft = pageStart - static_cast<std::int64_t> (id3v2HeaderBytes);
            page.clear();
        }
    }
    if (tagBytesLeft > 0)
    {
        const auto skipped = static_cast<std::size_t> (std::min<std::int64_t> (tagBytesLeft, std::int64_t (size)));
        bytes += skipped;
        size -= skipped;
        tagBytesLeft -= static_cast<std::int64_t> (skipped);
        if (tagBytesLeft > 0)
            return;
    }

    // The header first, then the segment table it counts, then the body the
    // table sizes.
    while (!notOgg && !damageAt.has_value())
    {
        if (page.size() < headerBytes)
        {
            if (!gather (headerBytes))
                return;
            if (std::memcmp (page.data(), "OggS", 4) != 0 || page[4] != 0)
            {
                damaged (false);
                return;
            }
        }
        const auto tableEnd = headerBytes + page[headerBytes - 1];
        if (!gather (tableEnd))
            return;
        if (pageSize == 0)
        {
            pageSize = tableEnd;
            for (std::size_t i = headerBytes; i < tableEnd; ++i)
                pageSize += page[i];
        }
        if (!gather (pageSize))
            return;
        takePage();
    }
}

void OggPageCheck::takePage()
{
    if (pageCrc (page) != bigEndian32 (page.data() + crcAt))
    {
        damaged (true);
        return;
    }
    const auto flags = page[5];
    const auto serial = littleEndian32 (page.data() + 14);
    if ((flags & beginsStream) != 0)
        openStreams.insert (serial);
    if ((flags & endsStream) != 0)
        openStreams.erase (serial);

    ++pagesSeen;
    pageStart += static_cast<std::int64_t> (page.size());
    page.clear();
    pageSize = 0;
}

std::optional<OggPageCheck> checkOggFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return std::nullopt;
    OggPageCheck check;
    std::vector<std::uint8_t> buffer (std::size_t (1) << 20);
    for (;;)
    {
        const auto got = in.read (buffer.data(), static_cast<int> (buffer.size()));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return check;
        check.feed (buffer.data(), static_cast<std::size_t> (got));
        if (!check.isOgg() || check.firstDamage().has_value())
            return check;
    }
}

} // namespace vorlund::analyzer
