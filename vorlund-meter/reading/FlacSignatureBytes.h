#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlund::analyzer
{

class DeferredMd5;

// The bytes a FLAC stream's MD5 signature covers: the samples as the encoder
// had them, interleaved, little-endian, each in the stream's whole bytes per
// sample. libFLAC computes the same from the samples it decodes.
constexpr int flacSignatureBytesPerSample (int bitsPerSample) { return (bitsPerSample + 7) / 8; }

// Adds frames of planar samples, right-aligned in 32 bits as libFLAC decodes
// them, to the hash in that layout.
void addFlacSignatureBytes (DeferredMd5& hash, const std::int32_t* const* channels, int channelCount, int frames,
                            int bytesPerSample);

} // namespace vorlund::analyzer
