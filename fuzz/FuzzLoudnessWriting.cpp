// The loudness written for real into hostile files: the bytes go to a file
// named like a WAV, FLAC, MP3, Ogg Vorbis, Opus, M4A or raw AAC file, and
// vorlund-meter's own command runs --write-bext, --tag=replaygain or both on
// it. Whatever the file holds, a write that fails leaves it byte for byte as
// it was, and one that succeeds changes no audio byte: a WAV file keeps every
// chunk but its bext and padding chunks, a tagged file its audio frames
// (FLAC frames, MPEG and ADTS frames after the ID3v2 tag, every Ogg packet
// but the comment header, every mdat atom). Each is checked here by a parser
// of its own, not the writers'. No temporary file may be left beside it.

#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include "CommandLine.h"
#include "MeterApp.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace vorlund::fuzz;

const juce::File& inputFolder() { return fuzzFolder ("vorlund-fuzz-writing"); }

std::uint64_t littleEndian (const std::string& bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char> (bytes[at + static_cast<std::size_t> (i)]);
    return value;
}

std::uint64_t bigEndian (const std::string& bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char> (bytes[at + static_cast<std::size_t> (i)]);
    return value;
}

// ------------------------------------------------------------------ WAV

struct Chunk
{
    std::string id;
    std::string bytes;  // payload and pad byte, as far as the file holds them
    bool inForm = true; // starts within the size the RIFF header gives, where readers look

    bool operator== (const Chunk&) const = default;
};

std::vector<Chunk> riffChunks (const std::string& file)
{
    std::vector<Chunk> chunks;
    const auto formEnd = 8 + littleEndian (file, 4, 4);
    std::size_t at = 12;
    while (at + 8 <= file.size())
    {
        const auto size = littleEndian (file, at + 4, 4);
        const auto padded = size + (size & 1u);
        chunks.push_back (
            { file.substr (at, 4), file.substr (at + 8, static_cast<std::size_t> (padded)), at < formEnd });
        if (padded > file.size() - at - 8)
            break;
        at += 8 + static_cast<std::size_t> (padded);
    }
    return chunks;
}

bool isBextOrPadding (const Chunk& chunk)
{
    return chunk.id == "bext" || chunk.id == "JUNK" || chunk.id == "PAD " || chunk.id == "FLLR";
}

void checkWav (const std::string& before, const std::string& after)
{
    require (after.compare (0, 4, "RIFF") == 0 && after.compare (8, 4, "WAVE") == 0, "no longer a RIFF WAVE file");
    // The form grows by what the file grows by: its size still holds what it held.
    const auto grown = static_cast<std::int64_t> (after.size()) - static_cast<std::int64_t> (before.size());
    require (static_cast<std::int64_t> (littleEndian (after, 4, 4))
                     - static_cast<std::int64_t> (littleEndian (before, 4, 4))
                 == grown,
             "the RIFF size did not change by what the file did");
    auto old = riffChunks (before);
    auto now = riffChunks (after);
    const auto bextCount = [] (const std::vector<Chunk>& chunks) {
        return std::count_if (chunks.begin(), chunks.end(), [] (const Chunk& c) { return c.id == "bext" && c.inForm; });
    };
    require (bextCount (now) == std::max<std::ptrdiff_t> (1, bextCount (old)), "not one bext chunk more at most");
    // A chunk the form now reaches that it did not, or no longer reaches, is
    // no change of the bytes: those are compared.
    std::erase_if (old, isBextOrPadding);
    std::erase_if (now, isBextOrPadding);
    for (auto* chunks : { &old, &now })
        for (auto& chunk : *chunks)
            chunk.inForm = true;
    require (old == now, "a chunk other than bext and padding changed, moved or went missing");
}

// ------------------------------------------------------------------ tags

// After an ID3v2 tag at the start (its size is four 7-bit bytes, and a
// footer adds 10), or 0 without one.
std::size_t afterId3v2 (const std::string& file)
{
    if (file.size() < 10 || file.compare (0, 3, "ID3") != 0)
        return 0;
    std::size_t size = 0;
    for (std::size_t i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char> (file[i]) & 0x7fu);
    const bool footer = (static_cast<unsigned char> (file[5]) & 0x10u) != 0;
    return std::min (file.size(), 10 + size + (footer ? 10 : 0));
}

// An ID3v1 tag at the end is TagLib's to rewrite; it is no audio.
std::string withoutId3v1 (const std::string& audio)
{
    if (audio.size() >= 128 && audio.compare (audio.size() - 128, 3, "TAG") == 0)
        return audio.substr (0, audio.size() - 128);
    return audio;
}

std::optional<std::string> flacFrames (const std::string& file)
{
    auto at = afterId3v2 (file);
    if (file.size() < at + 4 || file.compare (at, 4, "fLaC") != 0)
        return std::nullopt;
    at += 4;
    for (;;)
    {
        if (at + 4 > file.size())
            return std::nullopt;
        const bool last = (static_cast<unsigned char> (file[at]) & 0x80u) != 0;
        at += 4 + bigEndian (file, at + 1, 3);
        if (last)
            break;
    }
    if (at > file.size())
        return std::nullopt;
    return withoutId3v1 (file.substr (at));
}

// Every packet of every logical stream, in order, but the first stream's
// second (its comment header).
std::optional<std::vector<std::string>> oggPackets (const std::string& file)
{
    std::vector<std::string> packets;
    std::optional<std::uint64_t> firstSerial;
    std::map<std::uint64_t, std::pair<std::string, int>> open; // serial: packet so far, packets done
    std::size_t at = 0;
    while (at + 27 <= file.size())
    {
        if (file.compare (at, 4, "OggS") != 0)
            return std::nullopt;
        const auto serial = littleEndian (file, at + 14, 4);
        if (!firstSerial.has_value())
            firstSerial = serial;
        const auto segments = static_cast<unsigned char> (file[at + 26]);
        if (at + 27 + segments > file.size())
            return std::nullopt;
        auto data = at + 27 + segments;
        auto& [packet, done] = open[serial];
        for (std::size_t s = 0; s < segments; ++s)
        {
            const auto length = static_cast<unsigned char> (file[at + 27 + s]);
            if (data + length > file.size())
                return std::nullopt;
            packet += file.substr (data, length);
            data += length;
            if (length < 255)
            {
                if (!(serial == *firstSerial && done == 1))
                    packets.push_back (std::to_string (serial) + ":" + packet);
                packet.clear();
                ++done;
            }
        }
        at = data;
    }
    return packets;
}

std::optional<std::vector<std::string>> mdatAtoms (const std::string& file)
{
    std::vector<std::string> atoms;
    std::size_t at = 0;
    while (at + 8 <= file.size())
    {
        std::uint64_t size = bigEndian (file, at, 4);
        std::size_t header = 8;
        if (size == 1)
        {
            if (at + 16 > file.size())
                return std::nullopt;
            size = bigEndian (file, at + 8, 8);
            header = 16;
        }
        else if (size == 0)
            size = file.size() - at;
        if (size < header || size > file.size() - at)
            return std::nullopt;
        if (file.compare (at + 4, 4, "mdat") == 0)
            atoms.push_back (file.substr (at + header, static_cast<std::size_t> (size) - header));
        at += static_cast<std::size_t> (size);
    }
    return atoms;
}

// The audio as the file's own kind keeps it, when both versions parse;
// what was compared, for VORLUND_FUZZ_SHOW.
const char* checkTagged (const std::string& before, const std::string& after)
{
    if (const auto old = flacFrames (before))
    {
        require (flacFrames (after) == old, "the FLAC frames changed");
        return "FLAC frames";
    }
    if (before.compare (0, 4, "OggS") == 0)
    {
        const auto old = oggPackets (before);
        if (!old.has_value())
            return "nothing (no Ogg pages)";
        require (oggPackets (after) == old, "an Ogg packet other than the comment header changed");
        return "Ogg packets";
    }
    if (before.size() >= 8 && before.compare (4, 4, "ftyp") == 0)
    {
        const auto old = mdatAtoms (before);
        if (!old.has_value())
            return "nothing (no MP4 atoms)";
        require (mdatAtoms (after) == old, "an mdat atom changed");
        return "mdat atoms";
    }
    // MPEG audio and ADTS: everything after the ID3v2 tag.
    require (withoutId3v1 (after.substr (afterId3v2 (after))) == withoutId3v1 (before.substr (afterId3v2 (before))),
             "the audio after the ID3v2 tag changed");
    return "the bytes after the ID3v2 tag";
}

std::string load (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // The first byte, counted from '0' so that the seeds start with a digit,
    // picks the name and what is written; the rest is the file.
    const auto choice = static_cast<unsigned> ((data[0] + 256 - '0') % 256);
    constexpr std::array<const char*, 7> extensions{ { ".wav", ".flac", ".mp3", ".ogg", ".opus", ".m4a", ".aac" } };
    constexpr std::array<std::array<const char*, 2>, 3> writing{
        { { "--write-bext", nullptr }, { "--tag=replaygain", nullptr }, { "--write-bext", "--tag=replaygain" } }
    };
    const auto extension = extensions[choice % extensions.size()];
    const auto& options = writing[(choice / extensions.size()) % writing.size()];

    const auto file = inputFolder().getChildFile (juce::String ("input") + extension);
    // Each input starts from an empty folder, whatever its name.
    struct Removal
    {
        const juce::File& file;
        ~Removal() { file.deleteFile(); }
    } removal{ file };
    const std::string before (reinterpret_cast<const char*> (data + 1), size - 1);
    // JUCE deletes a file it is to fill with nothing.
    require (before.empty() ? file.create().wasOk() : file.replaceWithData (before.data(), before.size()),
             "cannot write the input file");

    std::vector<std::string> arguments{ "--no-progress" };
    for (const auto* option : options)
        if (option != nullptr)
            arguments.push_back (option);
    arguments.push_back (file.getFullPathName().toStdString());

    std::ostringstream out, err;
    std::istringstream in;
    const auto status = vorlund::analyzer::runMeter (arguments, { out, err, false, &in }, 1);

    if (std::getenv ("VORLUND_FUZZ_SHOW") != nullptr)
        std::fprintf (stderr, "status %d\n--- out\n%s--- err\n%s", status, out.str().c_str(), err.str().c_str());

    const auto after = load (file);
    require (inputFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 1,
             "a file was left beside the input");
    if (!err.str().empty())
    {
        require (status == vorlund::analyzer::exitBadUsageOrInput,
                 "a failed write ended with status " + std::to_string (status));
        require (after == before, "a write that failed changed the file:\n" + err.str());
        return 0;
    }
    require (status == vorlund::analyzer::exitAllAnalysed,
             "a written file ended with status " + std::to_string (status));
    if (after == before)
        return 0;
    require (out.str().find ("\nWritten\n") != std::string::npos, "the file changed, but the report says nothing");
    const char* checked = "the chunks";
    if (before.size() >= 12 && before.compare (0, 4, "RIFF") == 0)
        checkWav (before, after);
    else
        checked = checkTagged (before, after);
    if (std::getenv ("VORLUND_FUZZ_SHOW") != nullptr)
        std::fprintf (stderr, "--- unchanged: %s\n", checked);
    return 0;
}
