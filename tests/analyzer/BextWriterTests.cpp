// The bext chunk's loudness fields as written into WAVE files: the values,
// and every other byte of the file left alone.
#include "RiffTestFiles.h"
#include "TestSignals.h"
#include "tagging/AtomicReplacement.h"
#include "tagging/BextWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::analyzer::riff;
using ::testing::HasSubstr;

const auto& field (std::size_t index) { return bextLoudnessFields()[index]; }
constexpr std::size_t loudnessValue = 0, loudnessRange = 1;

// ------------------------------------------------------------------ values

TEST (BextValues, HundredthsRoundedTiesAwayFromZeroAndUnsetOutsideTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        std::size_t field;
        std::int16_t stored;
    } cases[] = {
        // The worked examples of the bext documentation.
        { -22.644, loudnessValue, -2264 },
        { -22.645, loudnessValue, -2265 },
        { -22.646, loudnessValue, -2265 },
        { 12.764, loudnessValue, 1276 },
        { 12.765, loudnessValue, 1277 },
        { 12.766, loudnessValue, 1277 },
        { 0.0, loudnessValue, 0 },
        { -99.99, loudnessValue, -9999 },
        { 99.994, loudnessValue, 9999 },
        // Silence, and readings no reader may take.
        { -inf, loudnessValue, bextValueUnset },
        { -100.0, loudnessValue, bextValueUnset },
        { -99.996, loudnessValue, bextValueUnset },
        { 99.995, loudnessValue, bextValueUnset },
        { std::nan (""), loudnessValue, bextValueUnset },
        // The loudness range is never negative.
        { 4.2, loudnessRange, 420 },
        { -0.001, loudnessRange, 0 },
        { -0.5, loudnessRange, bextValueUnset },
    };
    for (const auto& c : cases)
        EXPECT_EQ (encodeBextValue (c.value, field (c.field)), c.stored) << c.value << " in " << field (c.field).name;
}

TEST (BextValues, ReadersIgnoreUnsetAndOutOfRangeFields)
{
    EXPECT_EQ (decodeBextValue (-2265, field (loudnessValue)), -22.65);
    EXPECT_EQ (decodeBextValue (0, field (loudnessRange)), 0.0);
    EXPECT_EQ (decodeBextValue (bextValueUnset, field (loudnessValue)), std::nullopt);
    EXPECT_EQ (decodeBextValue (10000, field (loudnessValue)), std::nullopt);
    EXPECT_EQ (decodeBextValue (-10000, field (loudnessValue)), std::nullopt);
    EXPECT_EQ (decodeBextValue (-1, field (loudnessRange)), std::nullopt);
}

// ------------------------------------------------------------------ layouts

struct LayoutCase
{
    const char* name;
    std::vector<TestChunk> chunks;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

const TestChunk infoList{ "LIST", std::string ("INFO") + "INAM" + littleEndian (6, 4) + "Song\0\0" };
const TestChunk ixml{ "iXML", "<BWFXML><SCENE>12A</SCENE></BWFXML>\n" }; // 37 bytes: odd, padded
const TestChunk cue{ "cue ", littleEndian (1, 4) + littleEndian (7, 4) + littleEndian (480, 4) + "data"
                                 + littleEndian (0, 4) + littleEndian (0, 4) + littleEndian (480, 4) };
const TestChunk odd{ "odd ", "abc", '\0' };
const TestChunk codingHistoryV1{ "bext", bextPayload (1, "A=PCM,F=48000,W=16,M=stereo,T=Take\r\n") }; // 637: odd
const TestChunk bextV0{ "bext", bextPayload (0, "") };
const TestChunk bextV2Stale{ "bext", []
                             {
                                 auto payload = bextPayload (2, "A=PCM,F=48000,W=16,M=mono\r\n");
                                 payload.replace (412, 10,
                                                  littleEndian (0x1111, 2) + littleEndian (0x2222, 2)
                                                      + littleEndian (0x3333, 2) + littleEndian (0x0444, 2)
                                                      + littleEndian (0x0555, 2));
                                 return payload;
                             }() };

const LayoutCase layoutCases[] = {
    { "FormatAndData", { pcmFormat (2, 48000), pcmData (480, 2) } },
    { "ListIxmlCueAndOddSized", { pcmFormat (2, 48000), infoList, ixml, cue, odd, pcmData (480, 2), infoList } },
    { "OddSizedDataThenChunks", { pcmFormat (1, 48000), { "data", std::string (5, '\x10'), '\0' }, ixml, odd } },
    { "Version1WithCodingHistory", { codingHistoryV1, pcmFormat (2, 48000), infoList, pcmData (480, 2), ixml } },
    { "Version0AfterFormat", { pcmFormat (2, 48000), bextV0, cue, pcmData (480, 2) } },
    { "Version2WithOldFigures", { pcmFormat (2, 48000), ixml, bextV2Stale, pcmData (480, 2) } },
};

class BextWriting : public ::testing::TestWithParam<LayoutCase>
{
protected:
    vorlund::test::TemporaryFolder folder;
};

const BextLoudness newFigures{ -2300, 420, -130, -2010, static_cast<std::int16_t> (bextValueUnset) };

std::string storedFigures (const BextLoudness& values)
{
    std::string bytes;
    for (const auto value : values)
        bytes += littleEndian (static_cast<std::uint16_t> (value), 2);
    return bytes;
}

std::vector<TestChunk> withoutBext (std::vector<TestChunk> chunks)
{
    std::erase_if (chunks, [] (const TestChunk& chunk) { return chunk.id == "bext"; });
    return chunks;
}

TEST_P (BextWriting, SetsTheFiveFieldsAndKeepsEveryOtherByte)
{
    const auto& chunks = GetParam().chunks;
    const auto file = folder.path().getChildFile ("take.wav");
    const auto original = riffFile (chunks);
    saveBytes (file, original);

    const auto oldBext =
        std::find_if (chunks.begin(), chunks.end(), [] (const TestChunk& c) { return c.id == "bext"; });
    const bool hadBext = oldBext != chunks.end();

    // A dry run reads, plans the same write, and changes nothing.
    juce::String whyNot;
    const auto planned = writeBextLoudness (file, newFigures, true, whyNot);
    ASSERT_TRUE (planned.has_value()) << whyNot;
    EXPECT_EQ (loadBytes (file), original);

    const auto written = writeBextLoudness (file, newFigures, false, whyNot);
    ASSERT_TRUE (written.has_value()) << whyNot;
    EXPECT_EQ (written->addsChunk, !hadBext);
    EXPECT_EQ (planned->addsChunk, written->addsChunk);
    EXPECT_EQ (written->previousVersion, hadBext ? readLittleEndian (oldBext->payload, 346, 2) : 0);

    const auto after = splitRiff (loadBytes (file));
    EXPECT_EQ (after.form, "RIFF");
    EXPECT_TRUE (after.sizeMatches);
    EXPECT_EQ (withoutBext (after.chunks), withoutBext (chunks));

    // The chunk where it was, or else just before the audio data.
    const auto position = [] (const std::vector<TestChunk>& chunkList, const char* id)
    {
        return std::find_if (chunkList.begin(), chunkList.end(), [id] (const TestChunk& c) { return c.id == id; })
               - chunkList.begin();
    };
    ASSERT_EQ (
        std::count_if (after.chunks.begin(), after.chunks.end(), [] (const TestChunk& c) { return c.id == "bext"; }),
        1);
    EXPECT_EQ (position (after.chunks, "bext"), hadBext ? position (chunks, "bext") : position (chunks, "data"));

    const auto& bext = after.chunks[static_cast<std::size_t> (position (after.chunks, "bext"))].payload;
    EXPECT_EQ (bext.substr (412, 10), storedFigures (newFigures));
    EXPECT_EQ (readLittleEndian (bext, 346, 2), 2u);
    // Every other field as it was: the description, the times, the UMID,
    // the reserved bytes and the coding history (zeros in a new chunk).
    auto expected = hadBext ? oldBext->payload : std::string (602, '\0');
    expected.replace (346, 2, littleEndian (2, 2));
    expected.replace (412, 10, storedFigures (newFigures));
    EXPECT_EQ (bext, expected);

    // What the fields now claim, read back.
    const auto claims = readBextClaims (file, whyNot);
    ASSERT_TRUE (claims.has_value()) << whyNot;
    EXPECT_TRUE (claims->hasChunk);
    EXPECT_EQ (claims->version, 2);
    EXPECT_EQ (claims->values, newFigures);
}

INSTANTIATE_TEST_SUITE_P (Layouts, BextWriting, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A file a real writer made: JUCE reads the same samples before and after,
// and finds the chunk where it expects a bext chunk.
TEST (BextWriteOnRealFile, SamplesUnchangedAndTheChunkFoundByAnotherReader)
{
    vorlund::test::TemporaryFolder folder;
    const auto audio = vorlund::test::ProgrammeBuilder (44100.0, 2).noise (1.0, -20.0, 5).build();
    const auto file =
        vorlund::test::writeAudioFile (folder.path(), "mix", audio, 44100.0, vorlund::test::FileFormat::wav);
    const auto before = vorlund::test::readAudioFile (file);

    juce::String whyNot;
    ASSERT_TRUE (writeBextLoudness (file, newFigures, false, whyNot).has_value()) << whyNot;

    const auto after = vorlund::test::readAudioFile (file);
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (after.getReadPointer (c), before.getReadPointer (c),
                                sizeof (float) * static_cast<size_t> (before.getNumSamples())),
                   0);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_TRUE (reader->metadataValues.containsKey (juce::WavAudioFormat::bwavTimeReference));
}

// ------------------------------------------------------------------ where the chunk goes

struct PlacementCase
{
    const char* name;
    std::vector<TestChunk> chunks;
    BextPlacement placement;
    std::vector<TestChunk> after; // with bext fields as written
};

void PrintTo (const PlacementCase& c, std::ostream* os) { *os << c.name; }

// The payload as version 2 with the figures.
std::string withNewFigures (std::string payload)
{
    payload.replace (346, 2, littleEndian (2, 2));
    payload.replace (412, 10, storedFigures (newFigures));
    return payload;
}

// A new chunk's payload: zeros, version 2 and the figures.
std::string newBextPayload (std::size_t size) { return withNewFigures (std::string (size, '\0')); }

const TestChunk placementFormat = pcmFormat (2, 48000);
const TestChunk placementData = pcmData (480, 2);
const TestChunk shortV0{ "bext", bextPayload (0, "").substr (0, 400) };

const PlacementCase placementCases[] = {
    { "FullSizeChunkInPlace",
      { placementFormat, codingHistoryV1, placementData },
      BextPlacement::inPlace,
      { placementFormat, { "bext", withNewFigures (codingHistoryV1.payload) }, placementData } },
    { "JunkOfExactlyTheSize",
      { placementFormat, { "JUNK", std::string (602, 'j') }, placementData },
      BextPlacement::inPadding,
      { placementFormat, { "bext", newBextPayload (602) }, placementData } },
    // The rest stays padding, its bytes where they were.
    { "LargerJunkLeavesTheRest",
      { placementFormat, infoList, { "JUNK", std::string (2000, 'j') }, placementData },
      BextPlacement::inPadding,
      { placementFormat,
        infoList,
        { "bext", newBextPayload (602) },
        { "JUNK", std::string (1390, 'j') },
        placementData } },
    // Too little left for a chunk header: the chunk takes it all as zeros.
    { "JunkAlmostTheSizeTakenWhole",
      { placementFormat, { "JUNK", std::string (606, 'j') }, placementData },
      BextPlacement::inPadding,
      { placementFormat, { "bext", newBextPayload (606) }, placementData } },
    { "FillerBeforeTheFormat",
      { { "FLLR", std::string (4096, 'f') }, placementFormat, placementData },
      BextPlacement::inPadding,
      { { "bext", newBextPayload (602) }, { "FLLR", std::string (3486, 'f') }, placementFormat, placementData } },
    { "PaddingTooSmall",
      { placementFormat, { "PAD ", std::string (100, 'p') }, placementData },
      BextPlacement::rewritten,
      { placementFormat, { "PAD ", std::string (100, 'p') }, { "bext", newBextPayload (602) }, placementData } },
    { "PaddingOnlyAfterTheAudio",
      { placementFormat, placementData, { "JUNK", std::string (4096, 'j') } },
      BextPlacement::rewritten,
      { placementFormat, { "bext", newBextPayload (602) }, placementData, { "JUNK", std::string (4096, 'j') } } },
    { "ChunkTooShortForTheFields",
      { placementFormat, shortV0, placementData },
      BextPlacement::rewritten,
      { placementFormat, { "bext", withNewFigures (shortV0.payload + std::string (202, '\0')) }, placementData } },
};

class BextPlacing : public ::testing::TestWithParam<PlacementCase>
{
protected:
    vorlund::test::TemporaryFolder folder;
};

// In place wherever there is room, so that the file stays the same file
// (its inode, and so its hard links and attributes) and no audio byte is
// copied; a rewrite only where there is none.
TEST_P (BextPlacing, InPlaceWhereThereIsRoomAndEveryOtherByteKept)
{
    const auto& c = GetParam();
    const auto file = folder.path().getChildFile ("take.wav");
    saveBytes (file, riffFile (c.chunks));
    struct stat before
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);

    juce::String whyNot;
    const auto planned = writeBextLoudness (file, newFigures, true, whyNot);
    ASSERT_TRUE (planned.has_value()) << whyNot;
    EXPECT_EQ (planned->placement, c.placement);
    const auto written = writeBextLoudness (file, newFigures, false, whyNot);
    ASSERT_TRUE (written.has_value()) << whyNot;
    EXPECT_EQ (written->placement, c.placement);

    const auto bytes = loadBytes (file);
    const auto after = splitRiff (bytes);
    EXPECT_TRUE (after.sizeMatches);
    EXPECT_TRUE (after.chunks == c.after);
    struct stat now
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &now), 0);
    EXPECT_EQ (now.st_ino == before.st_ino, c.placement != BextPlacement::rewritten);
    if (c.placement != BextPlacement::rewritten)
    {
        EXPECT_EQ (bytes.size(), static_cast<std::size_t> (before.st_size));
    }

    const auto claims = readBextClaims (file, whyNot);
    ASSERT_TRUE (claims.has_value()) << whyNot;
    EXPECT_EQ (claims->values, newFigures);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

INSTANTIATE_TEST_SUITE_P (Layouts, BextPlacing, ::testing::ValuesIn (placementCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// ------------------------------------------------------------------ refusals

std::string rf64File()
{
    const auto data = pcmData (480, 2);
    const std::string ds64 =
        littleEndian (0, 8) + littleEndian (data.payload.size(), 8) + littleEndian (480, 8) + littleEndian (0, 4);
    auto bytes = riffFile ({ { "ds64", ds64 }, pcmFormat (2, 48000), codingHistoryV1, { "data", data.payload } });
    bytes.replace (0, 4, "RF64");
    bytes.replace (4, 4, littleEndian (0xffffffffu, 4));
    bytes.replace (20, 8, littleEndian (bytes.size() - 8, 8)); // ds64's form size
    const auto dataSizeAt = bytes.size() - data.payload.size() - 4;
    bytes.replace (dataSizeAt, 4, littleEndian (0xffffffffu, 4));
    return bytes;
}

TEST (BextRefusal, FilesItCannotWriteAreLeftUnchangedWithTheReason)
{
    vorlund::test::TemporaryFolder folder;
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "rf64.wav", rf64File(), "is an RF64 file; the loudness is written into RIFF WAV files only (up to 4 GiB)" },
        { "aiff.wav", "FORM" + littleEndian (4, 4) + "AIFF", "not a WAV file" },
        { "cut.wav", riffFile ({ pcmFormat (2, 48000), pcmData (480, 2) }).substr (0, 1000),
          "damaged: its 'data' chunk runs past the end of the file" },
        { "nodata.wav", riffFile ({ pcmFormat (2, 48000), infoList }), "damaged: it has no data chunk" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.path().getChildFile (c.name);
        saveBytes (file, c.bytes);
        juce::String whyNot;
        EXPECT_FALSE (writeBextLoudness (file, newFigures, false, whyNot).has_value()) << c.name;
        EXPECT_EQ (whyNot, c.reason);
        EXPECT_EQ (loadBytes (file), c.bytes) << c.name;
    }
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFiles, "*"), 4);
}

// The claims of an RF64 file can still be checked: its sizes come from ds64.
TEST (BextRefusal, Rf64ClaimsAreStillRead)
{
    vorlund::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("rf64.wav");
    saveBytes (file, rf64File());
    juce::String whyNot;
    const auto claims = readBextClaims (file, whyNot);
    ASSERT_TRUE (claims.has_value()) << whyNot;
    EXPECT_TRUE (claims->hasChunk);
    EXPECT_EQ (claims->version, 1);
}

// A RIFF size is 32 bits: a file just under 4 GiB (sparse, so it costs no
// disk) has no room for a new chunk.
TEST (BextRefusal, NoChunkThatWouldPassFourGiB)
{
    vorlund::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("long.wav");
    const std::uint64_t dataSize = 0xffffff00u - 36;
    auto header = riffFile ({ pcmFormat (2, 48000), { "data", "" } });
    header.replace (4, 4, littleEndian (4 + 24 + 8 + dataSize, 4));
    header.replace (header.size() - 4, 4, littleEndian (dataSize, 4));
    saveBytes (file, header);
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), static_cast<off_t> (header.size() + dataSize)), 0);

    juce::String whyNot;
    EXPECT_FALSE (writeBextLoudness (file, newFigures, false, whyNot).has_value());
    EXPECT_EQ (whyNot, "the bext chunk would take the file past the 4 GiB a RIFF WAV file can hold");
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// ------------------------------------------------------------------ replacement

TEST (AtomicReplacement, UntilCommittedTheOriginalStaysAndNoTemporaryIsLeft)
{
    vorlund::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("a.wav");
    file.replaceWithText ("old contents");
    juce::String whyNot;
    {
        auto replacement = AtomicReplacement::begin (file, whyNot);
        ASSERT_NE (replacement, nullptr) << whyNot;
        EXPECT_TRUE (replacement->temporaryFile().getFileName().startsWith (".a.wav."));
        EXPECT_TRUE (replacement->write ("new", 3, whyNot));
        EXPECT_TRUE (replacement->temporaryFile().existsAsFile());
    }
    EXPECT_EQ (file.loadFileAsString(), "old contents");
    EXPECT_EQ (
        folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        1);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A program still appending to the file would go on writing into the old
// one once the new one took its name: the rename is refused instead.
TEST (AtomicReplacement, AnOriginalThatChangesBeforeTheCommitIsKept)
{
    vorlund::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("a.wav");
    file.replaceWithText ("old contents");
    juce::String whyNot;
    auto replacement = AtomicReplacement::begin (file, whyNot);
    ASSERT_NE (replacement, nullptr) << whyNot;
    ASSERT_TRUE (replacement->copyFromOriginal (0, 12, whyNot)) << whyNot;
    ASSERT_TRUE (file.appendText (" and more"));

    EXPECT_FALSE (replacement->commit (whyNot));
    EXPECT_EQ (whyNot, "changed while it was being written (still being written?); nothing written");
    replacement.reset();
    EXPECT_EQ (file.loadFileAsString(), "old contents and more");
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A chain of links, the last relative to its folder: every link is kept and the file at its end is replaced.
TEST (AtomicReplacement, TheNewFileKeepsThePermissionsAndEveryLinkStillPointsAtIt)
{
    vorlund::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("a.wav");
    file.replaceWithText ("old contents");
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);
    const auto middle = folder.path().getChildFile ("middle.wav");
    ASSERT_EQ (::symlink ("a.wav", middle.getFullPathName().toRawUTF8()), 0);
    const auto link = folder.path().getChildFile ("link.wav");
    ASSERT_TRUE (middle.createSymbolicLink (link, true));

    juce::String whyNot;
    auto replacement = AtomicReplacement::begin (link, whyNot);
    ASSERT_NE (replacement, nullptr) << whyNot;
    ASSERT_TRUE (replacement->copyFromOriginal (4, 8, whyNot)) << whyNot;
    ASSERT_TRUE (replacement->write (" and more", 9, whyNot));
    ASSERT_TRUE (replacement->commit (whyNot)) << whyNot;

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (link.loadFileAsString(), "contents and more");
    struct stat status
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0640u);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}

} // namespace
} // namespace vorlund::analyzer
