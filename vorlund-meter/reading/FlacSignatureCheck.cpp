#include "reading/FlacSignatureCheck.h"

#include "reading/FlacSignatureBytes.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace vorlund::analyzer
{

namespace
{
constexpr int streamInfoSize = 34;
constexpr int signatureOffset = 18;

constexpr int mostFlacChannels = 8;

template <typename Sample>
void addFrame (DeferredMd5& hash, const AVFrame& decoded, int bits, int wordBits)
{
    const auto channelCount = decoded.ch_layout.nb_channels;
    const auto planar = av_sample_fmt_is_planar (static_cast<AVSampleFormat> (decoded.format)) != 0;
    std::array<const Sample*, mostFlacChannels> channels{};
    for (int c = 0; c < channelCount; ++c)
        channels[static_cast<size_t> (c)] = planar ? reinterpret_cast<const Sample*> (decoded.extended_data[c])
                                                   : reinterpret_cast<const Sample*> (decoded.extended_data[0]) + c;
    addFlacSignatureBytes (hash, channels.data(), channelCount, decoded.nb_samples, flacSignatureBytesPerSample (bits),
                           planar ? 1 : channelCount, wordBits - bits);
}
} // namespace

FlacSignatureCheck::FlacSignatureCheck (int bitsPerSample, const std::uint8_t* signature) : bits (bitsPerSample)
{
    std::copy_n (signature, expected.size(), expected.begin());
}

FlacSignatureCheck::~FlacSignatureCheck() = default;

std::unique_ptr<FlacSignatureCheck> FlacSignatureCheck::forSignature (int bitsPerSample, const std::uint8_t* signature)
{
    if (std::all_of (signature, signature + 16, [] (std::uint8_t byte) { return byte == 0; }))
        return nullptr;
    return std::unique_ptr<FlacSignatureCheck> (new FlacSignatureCheck (bitsPerSample, signature));
}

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

    const auto bitsPerSample = (((info[12] & 0x01) << 4) | (info[13] >> 4)) + 1;
    auto check = forSignature (bitsPerSample, info + signatureOffset);
    return check != nullptr && check->usable() ? std::move (check) : nullptr;
}

void FlacSignatureCheck::add (const std::int32_t* const* channels, int channelCount, int frames)
{
    addFlacSignatureBytes (hash, channels, channelCount, frames, flacSignatureBytesPerSample (bits));
}

void FlacSignatureCheck::add (const AVFrame& decoded)
{
    const auto packed = av_get_packed_sample_fmt (static_cast<AVSampleFormat> (decoded.format));
    const auto wordBits = packed == AV_SAMPLE_FMT_S16 ? 16 : packed == AV_SAMPLE_FMT_S32 ? 32 : 0;
    if (wordBits == 0 || bits > wordBits || decoded.ch_layout.nb_channels > mostFlacChannels)
        decodedAsGiven = false;
    else if (wordBits == 16)
        addFrame<std::int16_t> (hash, decoded, bits, wordBits);
    else
        addFrame<std::int32_t> (hash, decoded, bits, wordBits);
}

bool FlacSignatureCheck::matches()
{
    if (!decodedAsGiven)
        return true; // nothing known either way
    return hash.finish() == expected;
}

} // namespace vorlund::analyzer
