#pragma once

#include "reading/DeferredMd5.h"

#include <array>
#include <cstdint>
#include <memory>

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace vorlund::analyzer
{

// The MD5 signature a FLAC stream's STREAMINFO carries, checked against the
// samples FFmpeg decodes from it, where libFLAC does not read the file
// (standard input, FLAC in Ogg or Matroska). The signature is over the
// samples as the encoder had them: interleaved, little-endian, in the
// stream's whole bytes per sample.
class FlacSignatureCheck
{
public:
    // Nothing to check for another codec or a stream whose signature is
    // all zeros (its encoder computed none).
    static std::unique_ptr<FlacSignatureCheck> forStream (const AVCodecParameters& parameters);

    ~FlacSignatureCheck();
    FlacSignatureCheck (const FlacSignatureCheck&) = delete;
    FlacSignatureCheck& operator= (const FlacSignatureCheck&) = delete;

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
    bool usable = true; // false for a sample format the decoder never gives
};

} // namespace vorlund::analyzer
