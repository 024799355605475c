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
template <int bytes, int fixedChannels, typename Sample>
void pack (const Sample* const* channels, int channelCount, int frames, std::ptrdiff_t step, int shift,
           std::uint8_t* out)
{
    const auto count = fixedChannels > 0 ? fixedChannels : channelCount;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < count; ++c)
        {
            const auto word = static_cast<std::uint32_t> (static_cast<std::int32_t> (channels[c][i * step]) >> shift);
            std::memcpy (out, &word, sizeof (word));
            out += bytes;
        }
}

template <int bytes, typename Sample>
void packAnyChannels (const Sample* const* channels, int channelCount, int frames, std::ptrdiff_t step, int shift,
                      std::uint8_t* out)
{
    if (channelCount == 2)
        pack<bytes, 2> (channels, channelCount, frames, step, shift, out);
    else
        pack<bytes, 0> (channels, channelCount, frames, step, shift, out);
}

// Byte by byte, for a host that does not store words little-endian.
template <typename Sample>
void packBytewise (const Sample* const* channels, int channelCount, int frames, int bytesPerSample, std::ptrdiff_t step,
                   int shift, std::uint8_t* out)
{
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
        {
            const auto word = static_cast<std::uint32_t> (static_cast<std::int32_t> (channels[c][i * step]) >> shift);
            for (int b = 0; b < bytesPerSample; ++b)
                *out++ = static_cast<std::uint8_t> (word >> (8 * b));
        }
}
} // namespace

template <typename Sample>
void addFlacSignatureBytes (DeferredMd5& hash, const Sample* const* channels, int channelCount, int frames,
                            int bytesPerSample, std::ptrdiff_t step, int shift)
{
    static_assert (DeferredMd5::slack >= sizeof (std::uint32_t));
    if (frames <= 0 || channelCount <= 0 || bytesPerSample < 1 || bytesPerSample > 4)
        return;
    const auto size = static_cast<std::size_t> (frames) * static_cast<std::size_t> (channelCount)
                      * static_cast<std::size_t> (bytesPerSample);
    auto* out = hash.room (size);
    if constexpr (std::endian::native != std::endian::little)
        packBytewise (channels, channelCount, frames, bytesPerSample, step, shift, out);
    else if (bytesPerSample == 1)
        packAnyChannels<1> (channels, channelCount, frames, step, shift, out);
    else if (bytesPerSample == 2)
        packAnyChannels<2> (channels, channelCount, frames, step, shift, out);
    else if (bytesPerSample == 3)
        packAnyChannels<3> (channels, channelCount, frames, step, shift, out);
    else
        packAnyChannels<4> (channels, channelCount, frames, step, shift, out);
    hash.added (size);
}

template void addFlacSignatureBytes (DeferredMd5&, const std::int16_t* const*, int, int, int, std::ptrdiff_t, int);
template void addFlacSignatureBytes (DeferredMd5&, const std::int32_t* const*, int, int, int, std::ptrdiff_t, int);

} // namespace vorlund::analyzer
