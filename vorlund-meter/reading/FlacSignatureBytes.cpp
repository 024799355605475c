#include "reading/FlacSignatureBytes.h"

#include "reading/DeferredMd5.h"

#include <bit>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
// Each sample's low bytes, stored as a whole little-endian word and
// overwritten in part by the next: DeferredMd5 leaves room past the end.
template <int bytes, int fixedChannels>
void pack (const std::int32_t* const* channels, int channelCount, int frames, std::uint8_t* out)
{
    const auto count = fixedChannels > 0 ? fixedChannels : channelCount;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < count; ++c)
        {
            const auto word = static_cast<std::uint32_t> (channels[c][i]);
            std::memcpy (out, &word, sizeof (word));
            out += bytes;
        }
}

template <int bytes>
void packAnyChannels (const std::int32_t* const* channels, int channelCount, int frames, std::uint8_t* out)
{
    if (channelCount == 2)
        pack<bytes, 2> (channels, channelCount, frames, out);
    else
        pack<bytes, 0> (channels, channelCount, frames, out);
}

// Byte by byte, for a host that does not store words little-endian.
void packBytewise (const std::int32_t* const* channels, int channelCount, int frames, int bytesPerSample,
                   std::uint8_t* out)
{
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
        {
            const auto word = static_cast<std::uint32_t> (channels[c][i]);
            for (int b = 0; b < bytesPerSample; ++b)
                *out++ = static_cast<std::uint8_t> (word >> (8 * b));
        }
}
} // namespace

void addFlacSignatureBytes (DeferredMd5& hash, const std::int32_t* const* channels, int channelCount, int frames,
                            int bytesPerSample)
{
    static_assert (DeferredMd5::slack >= sizeof (std::uint32_t));
    if (frames <= 0 || channelCount <= 0 || bytesPerSample < 1 || bytesPerSample > 4)
        return;
    const auto size = static_cast<std::size_t> (frames) * static_cast<std::size_t> (channelCount)
                      * static_cast<std::size_t> (bytesPerSample);
    auto* out = hash.room (size);
    if constexpr (std::endian::native != std::endian::little)
        packBytewise (channels, channelCount, frames, bytesPerSample, out);
    else if (bytesPerSample == 1)
        packAnyChannels<1> (channels, channelCount, frames, out);
    else if (bytesPerSample == 2)
        packAnyChannels<2> (channels, channelCount, frames, out);
    else if (bytesPerSample == 3)
        packAnyChannels<3> (channels, channelCount, frames, out);
    else
        packAnyChannels<4> (channels, channelCount, frames, out);
    hash.added (size);
}

} // namespace vorlund::analyzer
