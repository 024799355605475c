#pragma once

#include "reading/DeferredMd5.h"

#include <array>
#include <cstdint>
#include <memory>

struct AVCodecParameters;
struct AVFrame;

namespace vorlund::analyzer
{

// The MD5 signature a FLAC stream's STREAMINFO carries, checked against the
// decoded samples: libFLAC's, where it reads the file, and FFmpeg's
// elsewhere (standard input, FLAC in Ogg or Matroska). The signature is over
// the samples as the encoder had them: interleaved, little-endian, in the
// stream's whole bytes per sample. The hashing is deferred to whichever
// thread has time (see DeferredMd5).
class FlacSignatureCheck
{
public:
    // Nothing to check when the signature is all zeros (its encoder computed none).
    static std::unique_ptr<FlacSignatureCheck> forSignature (int bitsPerSample, const std::uint8_t* signature);

    // The same from a stream's parameters; nothing for another codec, and
    // nothing when there is no memory for the hash.
    static std::unique_ptr<FlacSignatureCheck> forStream (const AVCodecParameters& parameters);

    ~FlacSignatureCheck();
    FlacSignatureCheck (const FlacSignatureCheck&) = delete;
    FlacSignatureCheck& operator= (const FlacSignatureCheck&) = delete;

    // False when there was no memory for the hash.
    bool usable() const noexcept { return hash.usable(); }

    // A frame of planar samples, right-aligned in 32 bits, as libFLAC decodes them.
    void add (const std::int32_t* const* channels, int channelCount, int frames);

    // A frame as FFmpeg's FLAC decoder gives it: 16- or 32-bit integers,
    // shifted up to the top of the word.
    void add (const AVFrame& decoded);

    // A piece of the hashing, by a thread with time; see DeferredMd5.
    bool hashOneWaiting() { return hash.hashOneWaiting(); }

    bool matches();

private:
    FlacSignatureCheck (int bitsPerSample, const std::uint8_t* signature);

    int bits = 16;
    std::array<std::uint8_t, 16> expected{};
    DeferredMd5 hash;
    bool decodedAsGiven = true; // false for a sample format the decoder never gives
};

} // namespace vorlund::analyzer
