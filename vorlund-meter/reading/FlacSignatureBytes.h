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

// Adds frames of samples to the hash in that layout: channel c's first at
// channels[c], each next one `step` further on, each shifted right by
// `shift` to its value. libFLAC's planar, right-aligned samples take the
// defaults; FFmpeg's may be interleaved and shifted to the top of the word.
template <typename Sample>
void addFlacSignatureBytes (DeferredMd5& hash, const Sample* const* channels, int channelCount, int frames,
                            int bytesPerSample, std::ptrdiff_t step = 1, int shift = 0);

} // namespace vorlund::analyzer
