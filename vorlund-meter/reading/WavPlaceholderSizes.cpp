#include "reading/WavPlaceholderSizes.h"

#include "reading/ForwardingInputStream.h"

#include <array>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
// What writers leave where they cannot go back: nothing yet (0), the
// largest size, signed or not (ffmpeg: 0xffffffff), arecord's cap of 2 GiB,
// and sox's "unspecified length", 0x7ffff000, rounded down to whole frames.
bool isPlaceholderRiffSize (std::uint32_t size) noexcept
{
    return size == 0 || size == 0x7fffffffu || size == 0xffffffffu;
}

bool isPlaceholderDataSize (std::uint32_t size, std::uint32_t frameBytes) noexcept
{
    const auto wholeFrames = [frameBytes] (std::uint32_t bytes) { return bytes / frameBytes * frameBytes; };
    return isPlaceholderRiffSize (size) || size == wholeFrames (0x7ffff000u) || size == wholeFrames (0x80000000u);
}

std::uint32_t wavField32 (const unsigned char* bytes) noexcept
{
    return std::uint32_t (bytes[0]) | std::uint32_t (bytes[1]) << 8 | std::uint32_t (bytes[2]) << 16
           | std::uint32_t (bytes[3]) << 24;
}

// Reads through another stream, with the few bytes that hold the sizes
// replaced.
class SizesSetStream final : public ForwardingInputStream
{
public:
    SizesSetStream (std::unique_ptr<juce::InputStream> sourceStream, const WavPlaceholderSizes& sizes)
        : ForwardingInputStream (std::move (sourceStream))
    {
        const auto riffSize = std::min<std::int64_t> (source->getTotalLength() - 8, 0xffffffffu);
        const auto dataSize = std::min<std::int64_t> (sizes.wholeFrames * sizes.frameBytes, 0xffffffffu);
        set (0, 4, static_cast<std::uint32_t> (riffSize));
        set (1, sizes.dataSizeAt, static_cast<std::uint32_t> (dataSize));
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto from = source->getPosition();
        const int got = source->read (destBuffer, maxBytesToRead);
        auto* bytes = static_cast<unsigned char*> (destBuffer);
        for (const auto& patch : patches)
            for (int i = 0; i < 4; ++i)
                if (const auto at = patch.offset + i - from; at >= 0 && at < got)
                    bytes[at] = patch.bytes[static_cast<size_t> (i)];
        return got;
    }

private:
    struct Patch
    {
        std::int64_t offset = 0;
        std::array<unsigned char, 4> bytes{};
    };

    void set (size_t index, std::int64_t offset, std::uint32_t value)
    {
        patches[index].offset = offset;
        for (size_t i = 0; i < 4; ++i)
            patches[index].bytes[i] = static_cast<unsigned char> (value >> (8 * i));
    }

    std::array<Patch, 2> patches;
};
} // namespace

std::optional<WavPlaceholderSizes> findWavPlaceholderSizes (juce::InputStream& stream)
{
    const auto length = stream.getTotalLength();
    const auto start = stream.getPosition();
    const auto readAt = [&stream] (std::int64_t at, unsigned char* into, int bytes)
    { return stream.setPosition (at) && stream.read (into, bytes) == bytes; };

    std::optional<WavPlaceholderSizes> found;
    unsigned char header[12] = {};
    if (readAt (0, header, 12) && std::memcmp (header, "RIFF", 4) == 0 && std::memcmp (header + 8, "WAVE", 4) == 0)
    {
        const auto riffSize = wavField32 (header + 4);
        std::uint32_t blockAlign = 0;
        // The chunks before the data, each within the file.
        for (std::int64_t at = 12; at + 8 <= length;)
        {
            unsigned char chunk[8] = {};
            if (!readAt (at, chunk, 8))
                break;
            const auto size = wavField32 (chunk + 4);
            if (std::memcmp (chunk, "fmt ", 4) == 0)
            {
                unsigned char format[14] = {};
                if (size >= 14 && readAt (at + 8, format, 14))
                    blockAlign = static_cast<std::uint32_t> (format[12] | format[13] << 8);
            }
            else if (std::memcmp (chunk, "data", 4) == 0)
            {
                const auto dataStart = at + 8;
                const auto runsPastTheEnd = dataStart + size > length;
                const auto unknown =
                    blockAlign > 0
                    && ((runsPastTheEnd
                         && (isPlaceholderDataSize (size, blockAlign) || isPlaceholderRiffSize (riffSize)))
                        || (size == 0 && isPlaceholderRiffSize (riffSize) && length > dataStart));
                if (unknown)
                {
                    const auto bytes = length - dataStart;
                    found =
                        WavPlaceholderSizes{ size, at + 4, blockAlign, bytes / blockAlign, bytes % blockAlign != 0 };
                }
                break;
            }
            at += 8 + static_cast<std::int64_t> (size) + (size & 1);
        }
    }
    stream.setPosition (start);
    return found;
}

std::unique_ptr<juce::InputStream> withSizesSet (std::unique_ptr<juce::InputStream> file,
                                                 const WavPlaceholderSizes& sizes)
{
    return std::make_unique<SizesSetStream> (std::move (file), sizes);
}

juce::String placeholderSizesClause (const WavPlaceholderSizes& sizes)
{
    return "its header gives no size for its audio data (0x"
           + juce::String::toHexString (static_cast<juce::int64> (sizes.claimedDataBytes)).paddedLeft ('0', 8)
           + ", left by a writer that could not seek back)";
}

juce::String describePlaceholderSizes (const WavPlaceholderSizes& sizes)
{
    return placeholderSizesClause (sizes) + "; read to the end of the file";
}

} // namespace vorlund::analyzer
