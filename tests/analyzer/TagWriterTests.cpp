// Gain tags written with TagLib into files ffmpeg encodes at test time, read
// back with TagLib and with ffprobe (and metaflac), the audio untouched.
#include "FfmpegFixtures.h"
#include "ProcessRunner.h"
#include "TestSignals.h"
#include "tagging/TagWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cstring>
#include <map>

namespace vorlund::analyzer
{
namespace
{
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string ffmpeg = "/usr/bin/ffmpeg";
const std::string ffprobe = "/usr/bin/ffprobe";
const std::string metaflac = "/usr/bin/metaflac";

struct TagFormatCase
{
    const char* name;
    const char* fileName;
    std::vector<std::string> codec;
    TagFamily family;
};

void PrintTo (const TagFormatCase& c, std::ostream* os) { *os << c.name; }

// One second of a tone, with a title to keep and, for MP3, an ID3v2.3 tag
// with an older scanner's gain in lower case, to be replaced.
juce::File encode (const juce::File& folder, const TagFormatCase& format)
{
    const auto file = folder.getChildFile (format.fileName);
    std::vector<std::string> arguments{
        "-v",  "error", "-f",        "lavfi",           "-i", "sine=frequency=440:duration=1:sample_rate=48000",
        "-ac", "2",     "-metadata", "title=Kept title"
    };
    arguments.insert (arguments.end(), format.codec.begin(), format.codec.end());
    arguments.push_back (file.getFullPathName().toStdString());
    const auto outcome = test::runProcess (ffmpeg, arguments);
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    return file;
}

// Every tag ffprobe finds, in the container and the stream, names in lower case.
std::map<std::string, std::string> ffprobeTags (const juce::File& file)
{
    const auto outcome = test::runProcess (ffprobe, { "-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                                                      "json", file.getFullPathName().toStdString() });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    std::map<std::string, std::string> tags;
    const auto json = juce::JSON::parse (juce::String (outcome.out));
    const auto collect = [&tags] (const juce::var& object)
    {
        if (const auto* properties = object.getProperty ("tags", {}).getDynamicObject())
            for (const auto& property : properties->getProperties())
                tags[property.name.toString().toLowerCase().toStdString()] = property.value.toString().toStdString();
    };
    collect (json.getProperty ("format", {}));
    if (const auto* streams = json.getProperty ("streams", {}).getArray())
        for (const auto& stream : *streams)
            collect (stream);
    return tags;
}

const TagFormatCase tagFormatCases[] = {
    { "Flac", "tone.flac", { "-c:a", "flac" }, TagFamily::flac },
    { "OggVorbis", "tone.ogg", { "-c:a", "libvorbis" }, TagFamily::oggVorbis },
    // Named .ogg, as Opus often is: the content decides.
    { "Opus", "tone-opus.ogg", { "-c:a", "libopus" }, TagFamily::opus },
    { "Mp3",
      "tone.mp3",
      { "-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "replaygain_track_gain=-9.99 dB" },
      TagFamily::mp3 },
    { "M4a", "tone.m4a", { "-c:a", "aac" }, TagFamily::mp4 },
};

// Where the audio starts after the ID3v2 tag at the start: its size is
// syncsafe, seven bits a byte.
std::size_t id3v2End (const void* fileStart)
{
    const auto* b = static_cast<const unsigned char*> (fileStart);
    const auto syncsafe = [b] (int at) { return static_cast<std::size_t> (b[at] & 0x7fu); };
    return 10 + (syncsafe (6) << 21 | syncsafe (7) << 14 | syncsafe (8) << 7 | syncsafe (9));
}

class TagWriting : public ::testing::TestWithParam<TagFormatCase>
{
protected:
    test::TemporaryFolder folder;
};

TEST_P (TagWriting, TagsReadBackByTagLibAndFfprobeWithTheAudioUntouched)
{
    const auto& format = GetParam();
    const auto file = encode (folder.path(), format);
    const auto audioBefore = audioPacketsMd5 (file);
    ASSERT_THAT (audioBefore, StartsWith ("MD5="));

    juce::String whyNot;
    ASSERT_EQ (detectTagFamily (file, whyNot), format.family) << whyNot;

    // Twice: the second values replace the first, none left beside them.
    for (const auto& [track, album] : { std::pair{ LoudnessFigures{ -14.0, -0.5 }, LoudnessFigures{ -16.0, 0.2 } },
                                        std::pair{ LoudnessFigures{ -20.25, -3.0 }, LoudnessFigures{ -19.0, -1.0 } } })
    {
        const auto fields = gainTagFields (format.family, track, album);
        ASSERT_TRUE (writeTagFields (file, format.family, { fields, {} }, whyNot)) << whyNot;

        const auto probed = ffprobeTags (file);
        for (const auto& field : fields)
        {
            EXPECT_EQ (readTagField (file, format.family, field.key), field.value) << field.key;
            const auto key = field.key.toLowerCase().toStdString();
            EXPECT_EQ (probed.count (key) ? probed.at (key) : "(none)", field.value.toStdString()) << field.key;
        }
        EXPECT_EQ (probed.count ("title") ? probed.at ("title") : "(none)", "Kept title");
    }
    EXPECT_EQ (audioPacketsMd5 (file), audioBefore);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

INSTANTIATE_TEST_SUITE_P (Formats, TagWriting, ::testing::ValuesIn (tagFormatCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The gain tags players read from MP3 files: one TXXX frame per name, the
// older lower-case one gone, in the ID3v2.3 tag the file had.
TEST (TagWritingMp3, OneFramePerNameInTheTagsOwnVersion)
{
    test::TemporaryFolder folder;
    const auto file = encode (folder.path(), tagFormatCases[3]);
    juce::String whyNot;
    ASSERT_TRUE (writeTagFields (file, TagFamily::mp3,
                                 { gainTagFields (TagFamily::mp3, { -14.0, -0.5 }, std::nullopt), {} }, whyNot))
        << whyNot;

    TagLib::MPEG::File mp3 (file.getFullPathName().toRawUTF8());
    ASSERT_TRUE (mp3.hasID3v2Tag());
    EXPECT_EQ (mp3.ID3v2Tag()->header()->majorVersion(), 3u);
    int trackGainFrames = 0;
    for (auto* frame : mp3.ID3v2Tag()->frameList ("TXXX"))
        if (auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*> (frame))
            trackGainFrames += text->description().upper() == "REPLAYGAIN_TRACK_GAIN" ? 1 : 0;
    EXPECT_EQ (trackGainFrames, 1);
}

// metaflac, the reference FLAC tool, reads the Vorbis comments.
TEST (TagWritingFlac, MetaflacReadsTheComments)
{
    test::TemporaryFolder folder;
    const auto file = encode (folder.path(), tagFormatCases[0]);
    juce::String whyNot;
    ASSERT_TRUE (writeTagFields (
        file, TagFamily::flac, { gainTagFields (TagFamily::flac, { -14.0, -0.5 }, LoudnessFigures{ -16.0, 0.2 }), {} },
        whyNot))
        << whyNot;
    const auto outcome = test::runProcess (metaflac, { "--export-tags-to=-", file.getFullPathName().toStdString() });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (outcome.out, HasSubstr ("REPLAYGAIN_TRACK_GAIN=-4.00 dB\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("REPLAYGAIN_TRACK_PEAK=0.944061\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("REPLAYGAIN_ALBUM_GAIN=-2.00 dB\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("REPLAYGAIN_ALBUM_PEAK=1.023293\n"));
    // Vorbis comment names are case-blind; TagLib writes them in capitals.
    EXPECT_THAT (outcome.out, HasSubstr ("TITLE=Kept title\n"));
}

// TagLib takes a file for FLAC on a "fLaC" anywhere after an ID3v2 tag, and
// would write its comments into the MP3 frames there: the bytes right after
// the tag decide.
TEST (TagFamilyDetection, FlacMagicInsideMp3FramesLeavesItAnMp3)
{
    test::TemporaryFolder folder;
    const auto file = encode (folder.path(), tagFormatCases[3]);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 2000u);
    // The magic, and a last metadata block that is a whole STREAMINFO.
    const unsigned char flacStart[] = { 'f',  'L',  'a',  'C',  0x80, 0x00, 0x00, 0x22, 0x12, 0x00, 0x12,
                                        0x00, 0x00, 0x04, 0xb2, 0x00, 0x04, 0xb2, 0x0a, 0xc4, 0x40, 0xf0,
                                        0x00, 0x00, 0x11, 0x3a, 0x97, 0x0a, 0x86, 0x02, 0xea, 0xca, 0x9f,
                                        0xdd, 0xe5, 0x98, 0x30, 0x7e, 0xa7, 0x87, 0x67, 0x4b };
    std::memcpy (static_cast<char*> (bytes.getData()) + bytes.getSize() / 2, flacStart, sizeof (flacStart));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::String whyNot;
    EXPECT_EQ (detectTagFamily (file, whyNot), TagFamily::mp3) << whyNot;
    const auto tagEnd = [] (const juce::MemoryBlock& block) { return id3v2End (block.getData()); };
    ASSERT_TRUE (writeTagFields (file, TagFamily::mp3,
                                 { gainTagFields (TagFamily::mp3, { -14.0, -0.5 }, std::nullopt), {} }, whyNot))
        << whyNot;
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    const auto audioBefore = bytes.getSize() - tagEnd (bytes);
    ASSERT_EQ (after.getSize() - tagEnd (after), audioBefore);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (after.getData()) + tagEnd (after),
                            static_cast<const char*> (bytes.getData()) + tagEnd (bytes), audioBefore),
               0);
}

// ID3v2 tags that TagLib would rewrite wrongly: one whose size runs past the
// end (TagLib would keep its frames after a new tag, as audio), one whose
// size is no 7-bit number (TagLib reads it as 8-bit and would overwrite the
// first frames), and a second right after the first (TagLib overwrites it as
// padding).
TEST (TagFamilyDetection, Id3TagsThatWouldBeRewrittenWronglyAreRefused)
{
    test::TemporaryFolder folder;
    const auto mp3 = encode (folder.path(), tagFormatCases[3]);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp3.loadFileAsData (bytes));
    const std::string original (static_cast<const char*> (bytes.getData()), bytes.getSize());
    ASSERT_EQ (original.substr (0, 4), std::string ("ID3\x03", 4));
    const auto tagEnd = id3v2End (original.data());

    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "oversized.mp3", original.substr (0, 6) + "\x7f\x7f\x7f\x7f" + original.substr (10),
          "damaged: its ID3v2 tag claims more bytes than the file holds" },
        { "not-syncsafe.mp3", original.substr (0, 9) + "\x81" + original.substr (10),
          "damaged: the size of its ID3v2 tag is not one ID3v2 allows, so where its audio starts is unclear" },
        { "second-tag.mp3",
          original.substr (0, tagEnd) + std::string ("ID3\x04\0\0\0\0\0\x00", 10) + original.substr (tagEnd),
          "has a second ID3v2 tag right after its first, which would be lost; nothing written" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.path().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        juce::String whyNot;
        EXPECT_EQ (detectTagFamily (file, whyNot), std::nullopt) << c.name;
        EXPECT_EQ (whyNot, c.reason);
    }
}

TEST (TagFamilyDetection, ByContentWithAClearRefusal)
{
    test::TemporaryFolder folder;
    const auto audio = test::ProgrammeBuilder (48000.0, 2).sine (0.2, -20.0).build();
    const auto wav = test::writeAudioFile (folder.path(), "mix", audio, 48000.0, test::FileFormat::wav);
    const auto aiff = test::writeAudioFile (folder.path(), "mix", audio, 48000.0, test::FileFormat::aiff);
    const auto flacNamedMp3 =
        test::writeAudioFile (folder.path(), "mix", audio, 48000.0, test::FileFormat::flac).getSiblingFile ("mix.mp3");
    ASSERT_TRUE (folder.path().getChildFile ("mix.flac").moveFileTo (flacNamedMp3));
    const auto text = folder.path().getChildFile ("notes.mp3");
    text.replaceWithText ("Mix notes: bring the vocal up 1 dB.\n");

    juce::String whyNot;
    EXPECT_EQ (detectTagFamily (flacNamedMp3, whyNot), TagFamily::flac);
    for (const auto& refused : { wav, aiff })
    {
        EXPECT_EQ (detectTagFamily (refused, whyNot), std::nullopt);
        EXPECT_THAT (whyNot.toStdString(), StartsWith ("players read no ReplayGain tags from WAV or AIFF files"));
    }
    EXPECT_EQ (detectTagFamily (text, whyNot), std::nullopt);
    EXPECT_EQ (whyNot, "not a FLAC, Ogg Vorbis, Opus, MP3 or M4A file, which get ReplayGain tags");
}

} // namespace
} // namespace vorlund::analyzer
