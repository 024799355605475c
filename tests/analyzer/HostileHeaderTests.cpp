// Files whose headers lie, through the built vorlund-meter with its memory
// capped: AIFF files without sound data.
#include "MeterBinary.h"
#include "TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

constexpr double rate = 48000.0;

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, std::uint32_t claimedLength, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    if (bigEndian)
        out.writeIntBigEndian (static_cast<int> (claimedLength));
    else
        out.writeInt (static_cast<int> (claimedLength));
    out << body;
    return out.getMemoryBlock();
}

// A RIFF WAVE or FORM AIFF container around the chunks, its own length honest.
juce::MemoryBlock container (FileFormat format, const std::vector<juce::MemoryBlock>& chunks)
{
    juce::MemoryOutputStream body;
    body.write (format == FileFormat::wav ? "WAVE" : "AIFF", 4);
    for (const auto& c : chunks)
        body << c;
    juce::MemoryOutputStream out;
    out.write (format == FileFormat::wav ? "RIFF" : "FORM", 4);
    if (format == FileFormat::wav)
        out.writeInt (static_cast<int> (body.getDataSize()));
    else
        out.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// An AIFF COMM chunk: channels, frames, bits, 48 kHz as an 80-bit float.
juce::MemoryBlock aiffComm (int channels, std::uint32_t frames, int bits)
{
    juce::MemoryOutputStream body;
    body.writeShortBigEndian (static_cast<short> (channels));
    body.writeIntBigEndian (static_cast<int> (frames));
    body.writeShortBigEndian (static_cast<short> (bits));
    const std::uint8_t rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    body.write (rate48k, sizeof (rate48k));
    return chunk ("COMM", body.getMemoryBlock(), static_cast<std::uint32_t> (body.getDataSize()), true);
}

juce::File writeBytes (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// ------------------------------------------------- small files that lie

struct LyingFileCase
{
    const char* name;
    const char* fileName;
    std::function<juce::MemoryBlock()> bytes;
    std::string reason;
};

void PrintTo (const LyingFileCase& c, std::ostream* os) { *os << c.name; }

const std::string noAudio = "contains no audio (0 samples)";

const LyingFileCase lyingFileCases[] = {
    // Two billion frames announced and no SSND chunk to hold them; with no
    // bits per sample there is not even a read that could come up short.
    { "AiffCommWithoutSsnd", "no-ssnd.aif",
      [] { return container (FileFormat::aiff, { aiffComm (2, 2000000000u, 16) }); }, noAudio },
    { "AiffCommWithoutSsndOrBits", "no-bits.aif",
      [] { return container (FileFormat::aiff, { aiffComm (2, 2000000000u, 0) }); }, noAudio },
};

class LyingFile : public ::testing::TestWithParam<LyingFileCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (LyingFile, NamedErrorWithinLimitedMemory)
{
    const auto& c = GetParam();
    const auto file = pathOf (writeBytes (folder.path(), c.fileName, c.bytes()));
    const auto outcome = runMeterBinaryWithMemoryLimit ({ file });

    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err, "vorlund-meter: " + file + ": " + c.reason + "\n");
    EXPECT_EQ (outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P (GeneratedFiles, LyingFile, ::testing::ValuesIn (lyingFileCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace vorlund::analyzer
