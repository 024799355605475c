#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlund::analyzer
{

// One chunk of a RIFF file: its header's place and the size of its payload.
// A chunk of odd size is followed by a pad byte, which the size leaves out.
struct RiffChunk
{
    std::string id; // four characters
    std::uint64_t headerOffset = 0;
    std::uint64_t size = 0;

    std::uint64_t payloadOffset() const noexcept { return headerOffset + 8; }
    std::uint64_t paddedEnd() const noexcept { return payloadOffset() + size + (size & 1u); }
};

// The chunks of a WAVE file in the order they lie in it.
struct RiffLayout
{
    std::string form;           // "RIFF", or "RF64" / "BW64" for the 64-bit kind
    std::uint64_t formSize = 0; // what the header says the form holds after its first 8 bytes
    std::uint64_t fileSize = 0;
    std::vector<RiffChunk> chunks;

    bool is64Bit() const noexcept { return form != "RIFF"; }
    const RiffChunk* find (const char* id) const noexcept;
};

// The layout of a WAVE file (RIFF, RF64 or BW64), or nothing with the reason
// (one short clause): not a WAVE file, or a chunk that runs past the end.
// Bytes after the last whole chunk are left out of the list.
std::optional<RiffLayout> readRiffLayout (const juce::File& file, juce::String& whyNot);

// Little-endian fields, as RIFF stores them.
inline std::uint32_t readLittleEndian32 (const unsigned char* bytes) noexcept
{
    return static_cast<std::uint32_t> (bytes[0]) | static_cast<std::uint32_t> (bytes[1]) << 8
           | static_cast<std::uint32_t> (bytes[2]) << 16 | static_cast<std::uint32_t> (bytes[3]) << 24;
}

inline void writeLittleEndian32 (unsigned char* bytes, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char> (value >> (8 * i));
}

} // namespace vorlund::analyzer
