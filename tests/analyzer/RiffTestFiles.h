#pragma once

// WAVE files put together chunk by chunk, and taken apart again without the
// analyzer's own parser, so that a test sees exactly which bytes changed.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorlund::analyzer::riff
{

struct TestChunk
{
    std::string id;
    std::string payload;
    char pad = 0; // the byte after an odd-sized payload

    bool operator== (const TestChunk&) const = default;
};

inline std::string littleEndian (std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
    return out;
}

inline std::uint64_t readLittleEndian (const std::string& bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char> (bytes[at + static_cast<std::size_t> (i)]);
    return value;
}

inline std::string riffFile (const std::vector<TestChunk>& chunks)
{
    std::string body = "WAVE";
    for (const auto& chunk : chunks)
    {
        body += chunk.id + littleEndian (chunk.payload.size(), 4) + chunk.payload;
        if (chunk.payload.size() % 2 != 0)
            body += chunk.pad;
    }
    return "RIFF" + littleEndian (body.size(), 4) + body;
}

// The chunks of a RIFF file, and whether its size field matches its length.
struct SplitFile
{
    std::string form;
    bool sizeMatches = false;
    std::vector<TestChunk> chunks;
};

inline SplitFile splitRiff (const std::string& bytes)
{
    SplitFile split;
    split.form = bytes.substr (0, 4);
    split.sizeMatches = readLittleEndian (bytes, 4, 4) + 8 == bytes.size();
    std::size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        TestChunk chunk;
        chunk.id = bytes.substr (at, 4);
        const auto size = static_cast<std::size_t> (readLittleEndian (bytes, at + 4, 4));
        chunk.payload = bytes.substr (at + 8, size);
        at += 8 + size;
        if (size % 2 != 0 && at < bytes.size())
            chunk.pad = bytes[at++];
        split.chunks.push_back (chunk);
    }
    return split;
}

// 16-bit PCM: a format chunk, and a data chunk of a ramp.
inline TestChunk pcmFormat (int channels, int sampleRate)
{
    const int blockAlign = channels * 2;
    return { "fmt ", littleEndian (1, 2) + littleEndian (static_cast<std::uint64_t> (channels), 2)
                         + littleEndian (static_cast<std::uint64_t> (sampleRate), 4)
                         + littleEndian (static_cast<std::uint64_t> (sampleRate * blockAlign), 4)
                         + littleEndian (static_cast<std::uint64_t> (blockAlign), 2) + littleEndian (16, 2) };
}

inline TestChunk pcmData (int frames, int channels)
{
    std::string samples;
    for (int i = 0; i < frames * channels; ++i)
        samples += littleEndian (static_cast<std::uint16_t> (static_cast<std::int16_t> ((i * 97) % 20000 - 10000)), 2);
    return { "data", samples };
}

// A bext payload of the given version, its text fields and UMID filled in,
// followed by a coding history.
inline std::string bextPayload (int version, const std::string& codingHistory)
{
    std::string payload (602, '\0');
    payload.replace (0, 20, "Take 3, second half.");
    payload.replace (256, 8, "Recorder");
    payload.replace (320, 18, "2024-05-0112:30:00");
    payload.replace (338, 8, littleEndian (0x0123456789abull, 8));
    payload.replace (346, 2, littleEndian (static_cast<std::uint64_t> (version), 2));
    for (std::size_t i = 348; i < 412; ++i)
        payload[i] = static_cast<char> (i & 0xff);
    return payload + codingHistory;
}

inline std::string loadBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

inline void saveBytes (const juce::File& file, const std::string& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
}

} // namespace vorlund::analyzer::riff
