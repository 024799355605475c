// WAV files whose writer could not seek back to set their sizes (ffmpeg
// writing to a pipe, sox, arecord): read to the end of the file, measured as
// the same audio in a clean WAV, with a note that the header gave no size.
// A file whose consistent header announces more than it holds stays
// truncated (MeterBinaryTests' TruncatedWav).
#include "FfmpegFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::HasSubstr;

constexpr std::uint32_t leaveAsWritten = 1; // no size is ever 1 for 16-bit stereo

struct PlaceholderCase
{
    const char* name;
    int channels;
    std::vector<std::string> encoding; // ffmpeg's, for a pipe
    std::uint32_t riffSize = leaveAsWritten;
    std::uint32_t dataSize = leaveAsWritten;
    const char* claimed; // as the note gives it
};

void PrintTo (const PlaceholderCase& c, std::ostream* os) { *os << c.name; }

const PlaceholderCase placeholderCases[] = {
    { "FfmpegToAPipe", 2, { "-c:a", "pcm_s16le" }, leaveAsWritten, leaveAsWritten, "0xffffffff" },
    { "FfmpegToAPipe51At24Bit", 6, { "-c:a", "pcm_s24le" }, leaveAsWritten, leaveAsWritten, "0xffffffff" },
    // sox's unspecified length, rounded down to whole frames, in sizes that agree.
    { "SoxToAPipe", 2, { "-c:a", "pcm_s16le" }, 0x7ffff024u, 0x7ffff000u, "0x7ffff000" },
    { "SoxToAPipe24BitStereo", 2, { "-c:a", "pcm_s24le" }, 0x7ffff020u, 0x7fffeffcu, "0x7fffeffc" },
    { "ArecordToStandardOutput", 2, { "-c:a", "pcm_s16le" }, 0x80000024u, 0x80000000u, "0x80000000" },
    { "SignedLargest", 2, { "-c:a", "pcm_s16le" }, 0x7fffffffu, 0x7fffffffu, "0x7fffffff" },
    { "NoSizesYet", 2, { "-c:a", "pcm_s16le" }, 0u, 0u, "0x00000000" },
    { "NoDataSizeYet", 2, { "-c:a", "pcm_s16le" }, 0xffffffffu, 0u, "0x00000000" },
};

class PlaceholderSizes : public ::testing::TestWithParam<PlaceholderCase>
{
protected:
    // What ffmpeg writes into a pipe, saved: `ffmpeg -i x.wav -f wav - > piped.wav`.
    juce::File pipedByFfmpeg (const juce::File& source, const std::vector<std::string>& encoding)
    {
        const auto piped = folder.path().getChildFile ("piped.wav");
        std::string command = "'" + ffmpegPath() + "' -nostdin -v error -i '" + pathOf (source) + "'";
        for (const auto& argument : encoding)
            command += " " + argument;
        command += " -f wav - > '" + pathOf (piped) + "'";
        const auto outcome = runProcess ("/bin/sh", { "-c", command });
        EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
        return piped;
    }

    TemporaryFolder folder;
};

// Where the data chunk's size sits.
size_t dataSizeOffset (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t at = 12; at + 8 <= bytes.getSize(); ++at)
        if (std::memcmp (data + at, "data", 4) == 0)
            return at + 4;
    ADD_FAILURE() << "no data chunk";
    return 0;
}

void setSize (juce::MemoryBlock& bytes, size_t at, std::uint32_t size)
{
    if (size == leaveAsWritten)
        return;
    auto* field = static_cast<unsigned char*> (bytes.getData()) + at;
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<unsigned char> (size >> (8 * i));
}

TEST_P (PlaceholderSizes, ReadToTheEndAsTheCleanFileWithANote)
{
    const auto& c = GetParam();
    const auto audio = ProgrammeBuilder (testRate, c.channels).noise (2.0, -20.0, 3).sine (2.0, -3.0, 997.0).build();
    const auto source = writeAudioFile (folder.path(), "source", audio, testRate, FileFormat::wav, true);
    const auto clean = encodeWithFfmpeg (folder.path(), "clean.wav", audio, testRate, c.encoding);
    const auto piped = pipedByFfmpeg (source, c.encoding);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (piped.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 44u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4), 0xffffffffu)
        << "ffmpeg no longer leaves a placeholder on a pipe";
    setSize (bytes, 4, c.riffSize);
    setSize (bytes, dataSizeOffset (bytes), c.dataSize);
    ASSERT_TRUE (piped.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto [cleanFile, report, reference] = measureBeside (piped, clean);
    ASSERT_FALSE (::testing::Test::HasFailure()); // a run that failed leaves nothing to compare
    EXPECT_EQ (measuredFigures (report), measuredFigures (reference));
    EXPECT_EQ (static_cast<int> (report["frames"]), audio.getNumSamples());
    EXPECT_EQ (report["format"].toString(), "WAV");
    EXPECT_FALSE (report.hasProperty ("stream")); // read as WAV files are
    ASSERT_TRUE (report["notes"].isArray());
    EXPECT_EQ (report["notes"][0].toString(), juce::String ("its header gives no size for its audio data (") + c.claimed
                                                  + ", left by a writer that could not seek back); read to the end "
                                                    "of the file");

    const auto text = runMeterBinary ({ pathOf (piped) });
    EXPECT_THAT (text.out, HasSubstr ("\n  Note              its header gives no size for its audio data ("));

    // A chunk written before the audio would need sizes that say where the
    // audio ends; with the placeholders the form would end before it.
    const auto written = runMeterBinary ({ "--write-bext", "--no-progress", pathOf (piped) });
    EXPECT_EQ (written.exitCode, 2) << written.out;
    EXPECT_THAT (written.err, HasSubstr (pathOf (piped) + ": its header gives no size for its audio data (" + c.claimed
                                         + ", left by a writer that could not seek back)"));
    juce::MemoryBlock after;
    ASSERT_TRUE (piped.loadFileAsData (after));
    EXPECT_TRUE (after == bytes) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P (Wav, PlaceholderSizes, ::testing::ValuesIn (placeholderCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// The writer stopped in the middle of a frame: the audio did not end where
// a frame does.
TEST (PlaceholderSizesCutInAFrame, IsTruncated)
{
    TemporaryFolder folder;
    const auto audio = ProgrammeBuilder (testRate, 2).noise (1.0, -20.0, 3).build();
    const auto source = writeAudioFile (folder.path(), "source", audio, testRate, FileFormat::wav, true);
    const auto piped = folder.path().getChildFile ("piped.wav");
    const auto outcome =
        runProcess ("/bin/sh", { "-c", "'" + ffmpegPath() + "' -nostdin -v error -i '" + pathOf (source)
                                           + "' -c:a pcm_s16le -f wav - | head -c -1 > '" + pathOf (piped) + "'" });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    const auto measured = runMeterBinary ({ pathOf (piped) });
    EXPECT_EQ (measured.exitCode, 2);
    EXPECT_EQ (measured.out, "");
    EXPECT_EQ (measured.err, "vorlund-meter: " + pathOf (piped)
                                 + ": truncated: the audio data ends in the middle of a frame, after 1.000 s\n");
}

} // namespace
} // namespace vorlund::analyzer
