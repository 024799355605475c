#include "reading/FlacSignatureCheck.h"

#include "reading/FlacSignatureBytes.h"

#include <algorithm>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
constexpr int streamInfoSize = 34;
constexpr int signatureOffset = 18;
} // namespace

FlacSignatureCheck::FlacSignatureCheck (int bitsPerSample, const std::uint8_t* signature) : bits (bitsPerSample)
{
    std::copy_n (signature, expected.size(), expected.begin());
}

FlacSignatureCheck::~FlacSignatureCheck() = default;

std::unique_ptr<FlacSignatureCheck> FlacSignatureCheck::forStream (const AVCodecParameters& parameters)
{
    if (parameters.codec_id != AV_CODEC_ID_FLAC || parameters.extradata == nullptr)
        return nullptr;
    // The bare STREAMINFO (FLAC files, Ogg), or the marker and its block
    // header in front of it (Matroska, MP4).
    const auto* info = parameters.extradata;
    if (parameters.extradata_size >= 8 + streamInfoSize && std::memcmp (info, "fLaC", 4) == 0)
        info += 8;
    else if (parameters.extradata_size < streamInfoSize)
        return nullptr;

    const auto* signature = info + signatureOffset;
    if (std::all_of (signature, signature + 16, [] (std::uint8_t byte) { return byte == 0; }))
        return nullptr;
    const auto bitsPerSample = (((info[12] & 0x01) << 4) | (info[13] >> 4)) + 1;
    std::unique_ptr<FlacSignatureCheck> check (new FlacSignatureCheck (bitsPerSample, signature));
    return check->hash.usable() ? std::move (check) : nullptr;
}

void FlacSignatureCheck::add (const AVFrame& decoded)
{
    const auto format = static_cast<AVSampleFormat> (decoded.format);
    const auto packed = av_get_packed_sample_fmt (format);
    const auto wordBits = packed == AV_SAMPLE_FMT_S16 ? 16 : packed == AV_SAMPLE_FMT_S32 ? 32 : 0;
    if (wordBits == 0 || bits > wordBits)
    {
        usable = false;
        return;
    }
    const auto planar = av_sample_fmt_is_planar (format) != 0;
    const auto channels = decoded.ch_layout.nb_channels;
    const auto frames = decoded.nb_samples;
    const auto shift = wordBits - bits;
    const auto bytesPerSample = flacSignatureBytesPerSample (bits);

    const auto size =
        static_cast<size_t> (frames) * static_cast<size_t> (channels) * static_cast<size_t> (bytesPerSample);
    auto* out = hash.room (size);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto index = planar ? i : i * channels + c;
            const auto* plane = decoded.extended_data[planar ? c : 0];
            const std::int32_t sample = wordBits == 16 ? reinterpret_cast<const std::int16_t*> (plane)[index] >> shift
                                                       : reinterpret_cast<const std::int32_t*> (plane)[index] >> shift;
            for (int b = 0; b < bytesPerSample; ++b)
                *out++ = static_cast<std::uint8_t> (static_cast<std::uint32_t> (sample) >> (8 * b));
        }
    hash.added (size);
}

bool FlacSignatureCheck::matches()
{
    if (!usable)
        return true; // nothing known either way
    return hash.finish() == expected;
}

} // namespace vorlund::analyzer
