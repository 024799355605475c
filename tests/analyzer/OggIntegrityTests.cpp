// Ogg Opus and Vorbis files, made with ffmpeg, that FFmpeg's demuxer reads on
// through: cut off (an incomplete last page, or no page marked as the last),
// with a page whose CRC does not match or with bytes that are no page where
// one should begin (the demuxer skips both). Neither is
// measured, from the file or from a pipe; a chained file, stream after
// stream, still is.
#include "FfmpegFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr double oggSeconds = 8.0;

juce::AudioBuffer<float> oggProgramme (double seconds = oggSeconds, std::int64_t seed = 5)
{
    return ProgrammeBuilder (testRate, 2).noise (seconds / 2.0, -24.0, seed).sine (seconds / 2.0, -6.0, 1000.0).build();
}

struct OggCodec
{
    const char* name;
    const char* fileName;
    std::vector<std::string> encoding;
};

const OggCodec opus{ "Opus", "song.opus", { "-c:a", "libopus", "-b:a", "96k" } };
const OggCodec vorbis{ "Vorbis", "song.ogg", { "-c:a", "libvorbis" } };

// Where each page begins.
std::vector<size_t> pageStarts (const juce::MemoryBlock& bytes)
{
    std::vector<size_t> starts;
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t at = 0; at + 27 <= bytes.getSize(); ++at)
        if (std::memcmp (data + at, "OggS", 4) == 0)
            starts.push_back (at);
    return starts;
}

// ---------------------------------------------------------------- damaged

struct OggDamageCase
{
    const char* name;
    const OggCodec& codec;
    std::function<void (juce::MemoryBlock&)> damage;
    std::string reason;       // its start
    bool saysWhenInTheMiddle; // the reason ends with the time reached
};

void PrintTo (const OggDamageCase& c, std::ostream* os) { *os << c.name; }

void cutOggAt60Percent (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() * 6 / 10); }

// Whole pages to the end, but for the one marked as the last.
void withoutTheLastPage (juce::MemoryBlock& bytes) { bytes.setSize (pageStarts (bytes).back()); }

// One byte of audio in the first page past the middle.
void flipAByteInAPageBody (juce::MemoryBlock& bytes)
{
    const auto starts = pageStarts (bytes);
    const auto page = *std::lower_bound (starts.begin(), starts.end(), bytes.getSize() / 2);
    auto* data = static_cast<unsigned char*> (bytes.getData());
    const auto segments = data[page + 26];
    data[page + 27 + segments + 10] ^= 0x20;
}

// Bytes that are no page where the first page past the middle begins (the
// demuxer skips to the next page).
void junkBeforeAPage (juce::MemoryBlock& bytes)
{
    const auto starts = pageStarts (bytes);
    const auto page = *std::lower_bound (starts.begin(), starts.end(), bytes.getSize() / 2);
    const std::string junk (100, 'x');
    bytes.insert (junk.data(), junk.size(), page);
}

const std::string oggTruncatedReason = "truncated: the audio data ends after ";
const std::string oggCrcReason = "damaged: its Ogg page at byte ";
const std::string oggNotAPageReason = "damaged: the bytes at ";

const OggDamageCase oggDamageCases[] = {
    { "OpusCutAt60Percent", opus, cutOggAt60Percent, oggTruncatedReason, false },
    { "VorbisCutAt60Percent", vorbis, cutOggAt60Percent, oggTruncatedReason, false },
    { "OpusWithoutItsLastPage", opus, withoutTheLastPage, oggTruncatedReason, false },
    { "OpusPageFailingItsCrc", opus, flipAByteInAPageBody, oggCrcReason, true },
    { "VorbisPageFailingItsCrc", vorbis, flipAByteInAPageBody, oggCrcReason, true },
    { "OpusJunkBeforeAPage", opus, junkBeforeAPage, oggNotAPageReason, true },
    { "VorbisJunkBeforeAPage", vorbis, junkBeforeAPage, oggNotAPageReason, true },
};

class DamagedOgg : public ::testing::TestWithParam<OggDamageCase>
{
protected:
    TemporaryFolder folder;
};

// One line and exit status 2, the same from the file and from a pipe.
TEST_P (DamagedOgg, RefusedFromTheFileAndFromAPipe)
{
    const auto& c = GetParam();
    const auto file = encodeWithFfmpeg (folder.path(), c.codec.fileName, oggProgramme(), testRate, c.codec.encoding);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    c.damage (bytes);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto fromFile = runMeterBinary ({ pathOf (file) });
    const auto fromPipe = runMeterBinaryReadingPipe ({ "-" }, file);
    for (const auto& [outcome, name] : { std::pair (fromFile, pathOf (file)), std::pair (fromPipe, std::string ("-")) })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (outcome.exitCode, 2);
        EXPECT_EQ (outcome.out, "");
        EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        const auto prefix = "vorlund-meter: " + name + ": ";
        ASSERT_THAT (outcome.err, StartsWith (prefix + c.reason));
        if (c.saysWhenInTheMiddle)
        {
            const auto after = outcome.err.rfind (", after ");
            ASSERT_NE (after, std::string::npos) << outcome.err;
            const auto seconds = juce::String (outcome.err.substr (after + 8)).getDoubleValue();
            EXPECT_GT (seconds, oggSeconds * 0.3) << outcome.err;
            EXPECT_LT (seconds, oggSeconds * 0.7) << outcome.err;
        }
    }
    // The same reason, to the byte and the time.
    EXPECT_EQ (fromPipe.err.substr (std::string ("vorlund-meter: -: ").size()),
               fromFile.err.substr (("vorlund-meter: " + pathOf (file) + ": ").size()));
}

INSTANTIATE_TEST_SUITE_P (Ogg, DamagedOgg, ::testing::ValuesIn (oggDamageCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// ---------------------------------------------------------------- chained

// Read from the file and from a pipe, each measured with the reference's figures.
class OggFromFileAndPipe : public ::testing::TestWithParam<OggCodec>
{
protected:
    void expectMeasuredAs (const juce::File& file, const juce::String& reference)
    {
        const auto fromFile = runMeterBinary ({ "--json", pathOf (file) });
        const auto fromPipe = runMeterBinaryReadingPipe ({ "--json", "-" }, file);
        ASSERT_EQ (fromFile.exitCode, 0) << fromFile.err;
        ASSERT_EQ (fromPipe.exitCode, 0) << fromPipe.err;
        EXPECT_EQ (measuredFigures (firstFileReport (fromFile.out)), reference);
        EXPECT_EQ (measuredFigures (firstFileReport (fromPipe.out)), reference);
    }

    TemporaryFolder folder;
};

class ChainedOgg : public OggFromFileAndPipe
{
};

// Two files one after the other, each stream begun and ended in its own
// pages: one programme, as ffmpeg decodes it, from the file and from a pipe.
TEST_P (ChainedOgg, MeasuresAsFfmpegDecodesIt)
{
    const auto& c = GetParam();
    const auto first =
        encodeWithFfmpeg (folder.path(), juce::String ("1-") + c.fileName, oggProgramme (3.0, 1), testRate, c.encoding);
    const auto second =
        encodeWithFfmpeg (folder.path(), juce::String ("2-") + c.fileName, oggProgramme (2.0, 2), testRate, c.encoding);
    juce::MemoryBlock chained, tail;
    ASSERT_TRUE (first.loadFileAsData (chained));
    ASSERT_TRUE (second.loadFileAsData (tail));
    chained.append (tail.getData(), tail.getSize());
    const auto file = folder.path().getChildFile (juce::String ("chained-") + c.fileName);
    ASSERT_TRUE (file.replaceWithData (chained.getData(), chained.getSize()));

    const auto expected = runMeterBinary ({ "--json", pathOf (ffmpegReferenceDecode (file)) });
    ASSERT_EQ (expected.exitCode, 0) << expected.err;
    const auto reference = measuredFigures (firstFileReport (expected.out));
    EXPECT_NEAR (static_cast<double> (firstFileReport (expected.out)["durationSeconds"]), 5.0, 0.05);
    expectMeasuredAs (file, reference);
}

INSTANTIATE_TEST_SUITE_P (Ogg, ChainedOgg, ::testing::Values (opus, vorbis),
                          [] (const auto& row) { return std::string (row.param.name); });

// ---------------------------------------------------------------- behind a tag

class TaggedOgg : public OggFromFileAndPipe
{
};

// An ID3v2 tag in front, which FFmpeg reads past and so does the page check:
// measured as the file without it, from the file and from a pipe, and a
// page after it failing its CRC is damage all the same.
TEST_P (TaggedOgg, MeasuresAsTheFileWithoutTheTagAndItsPagesAreChecked)
{
    const auto& c = GetParam();
    const auto bare = encodeWithFfmpeg (folder.path(), c.fileName, oggProgramme (3.0), testRate, c.encoding);
    juce::MemoryBlock tagged, audio;
    ASSERT_TRUE (bare.loadFileAsData (audio));
    const char tagHeader[] = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 64 }; // 64 bytes of padding follow
    tagged.append (tagHeader, sizeof (tagHeader));
    tagged.append (std::string (64, '\0').data(), 64);
    tagged.append (audio.getData(), audio.getSize());
    const auto file = folder.path().getChildFile (juce::String ("tagged-") + c.fileName);
    ASSERT_TRUE (file.replaceWithData (tagged.getData(), tagged.getSize()));

    const auto expected = runMeterBinary ({ "--json", pathOf (bare) });
    ASSERT_EQ (expected.exitCode, 0) << expected.err;
    expectMeasuredAs (file, measuredFigures (firstFileReport (expected.out)));
    if (HasFatalFailure())
        return;

    // One bit of a page's body past the middle flipped: its CRC no longer matches.
    auto* bytes = static_cast<char*> (tagged.getData());
    const std::string text (bytes, tagged.getSize());
    const auto page = text.find ("OggS", text.size() / 2);
    ASSERT_NE (page, std::string::npos);
    bytes[page + 40] ^= 0x01;
    ASSERT_TRUE (file.replaceWithData (tagged.getData(), tagged.getSize()));
    const auto expectedError = ": damaged: its Ogg page at byte " + std::to_string (page) + " fails its CRC check";
    const auto damagedFile = runMeterBinary ({ "--json", pathOf (file) });
    const auto damagedPipe = runMeterBinaryReadingPipe ({ "--json", "-" }, file);
    EXPECT_EQ (damagedFile.exitCode, 2);
    EXPECT_EQ (damagedPipe.exitCode, 2);
    EXPECT_THAT (damagedFile.err, HasSubstr (pathOf (file) + expectedError));
    EXPECT_THAT (damagedPipe.err, HasSubstr ("-" + expectedError));
}

INSTANTIATE_TEST_SUITE_P (Ogg, TaggedOgg, ::testing::Values (opus, vorbis),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
} // namespace vorlund::analyzer
