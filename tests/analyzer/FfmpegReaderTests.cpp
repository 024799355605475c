// Files that FFmpeg's libraries read, made with the ffmpeg command, measured by
// the built vorlund-meter and checked against the same meter on ffmpeg's own
// decode of them as a 32-bit float WAV: the same samples must give the same
// figures, to the last digit.
#include "FfmpegFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Quiet noise, a sine whose true peak goes over -1 dBTP, louder noise: every
// figure has something to measure.
juce::AudioBuffer<float> programme (int channels, double seconds = 4.5)
{
    return ProgrammeBuilder (testRate, channels)
        .noise (seconds / 3.0, -24.0, 7)
        .sine (seconds / 4.5, -0.5, 5000.0)
        .noise (seconds * 4.0 / 9.0, -14.0, 8, false, 8000.0)
        .build();
}

// The CSV rows without their file column.
std::vector<juce::String> csvReadings (const std::string& csv)
{
    std::vector<juce::String> rows;
    for (const auto& line : juce::StringArray::fromLines (juce::String (csv).trimEnd()))
        rows.push_back (line.fromFirstOccurrenceOf (",", false, false));
    return rows;
}

// ---------------------------------------------------------------- formats

struct FormatCase
{
    const char* name;
    const char* fileName;
    std::vector<std::string> encoding;
    int channels;
    int blockSize; // 480 and 1000 divide neither a read stretch nor a codec frame
    const char* container;
    const char* codec;
    const char* channelLayout;
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase formatCases[] = {
    { "Mp3", "song.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" }, 2, 512, "MP3", "mp3", "stereo" },
    { "AacInM4a", "song.m4a", { "-c:a", "aac", "-b:a", "160k" }, 2, 480, "M4A", "aac", "stereo" },
    { "Opus", "song.opus", { "-c:a", "libopus", "-b:a", "128k" }, 2, 1000, "Ogg", "opus", "stereo" },
    { "Vorbis", "song.ogg", { "-c:a", "libvorbis" }, 1, 512, "Ogg", "vorbis", "mono" },
    { "FlacInMatroska", "song.mkv", { "-c:a", "flac" }, 2, 1000, "Matroska", "flac", "stereo" },
    { "Aac51InMp4", "film.mp4", { "-c:a", "aac", "-ac", "6" }, 6, 512, "MP4", "aac", "5.1" },
    { "Ac3FiveZero",
      "film.ac3",
      { "-c:a", "ac3", "-channel_layout", "5.0(side)" },
      5,
      480,
      "AC-3",
      "ac3",
      "5.0(side)" },
};

class CompressedFormat : public ::testing::TestWithParam<FormatCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (CompressedFormat, MeasuresExactlyWhatFfmpegDecodes)
{
    const auto& c = GetParam();
    const auto file = encodeWithFfmpeg (folder.path(), c.fileName, programme (c.channels), testRate, c.encoding);
    const auto [decoded, report, reference] = measureBesideReferenceDecode (file, c.blockSize);
    const auto blockSize = std::to_string (c.blockSize);
    EXPECT_FALSE (reference.hasProperty ("stream")); // read by the WAV reader
    EXPECT_EQ (measuredFigures (report), measuredFigures (reference));
    EXPECT_EQ (report["format"].toString(), c.container);
    EXPECT_EQ (report["stream"]["codec"].toString(), c.codec);
    EXPECT_EQ (report["stream"]["channelLayout"].toString(), c.channelLayout);
    EXPECT_EQ (static_cast<int> (report["stream"]["audioIndex"]), 0);
    EXPECT_EQ (static_cast<int> (report["stream"]["audioStreams"]), 1);
    EXPECT_GT (static_cast<int> (report["overCount"]), 0);

    // The readings of every 100 ms block too.
    const auto rows = runMeterBinary ({ "--csv", "-", "--block-size", blockSize, pathOf (file) });
    const auto expectedRows = runMeterBinary ({ "--csv", "-", "--block-size", blockSize, pathOf (decoded) });
    EXPECT_GT (csvReadings (rows.out).size(), 40u);
    EXPECT_EQ (csvReadings (rows.out), csvReadings (expectedRows.out));
}

INSTANTIATE_TEST_SUITE_P (Ffmpeg, CompressedFormat, ::testing::ValuesIn (formatCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// ------------------------------------------ 20-bit samples in 3-byte words

// The bits per sample that a WAV file's fmt chunk or an AIFF file's COMM
// chunk gives, changed in place; the samples stay in their words.
bool claimSampleSize (juce::MemoryBlock& bytes, FileFormat format, int bits)
{
    const bool aiff = format == FileFormat::aiff;
    auto* data = static_cast<unsigned char*> (bytes.getData());
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto size =
            aiff ? juce::ByteOrder::bigEndianInt (data + at + 4) : juce::ByteOrder::littleEndianInt (data + at + 4);
        if (std::memcmp (data + at, aiff ? "COMM" : "fmt ", 4) == 0)
        {
            auto* field = data + at + 8 + (aiff ? 6 : 14);
            field[aiff ? 1 : 0] = static_cast<unsigned char> (bits);
            field[aiff ? 0 : 1] = 0;
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// As recorders write them, left-justified. JUCE's readers took them for
// 2.5-byte samples and read silence; the same bytes must measure as the
// 24-bit file they came from.
TEST (TwentyBitPcm, MeasuresAsTheSameWordsAt24Bits)
{
    TemporaryFolder folder;
    for (const auto format : { FileFormat::wav, FileFormat::aiff })
    {
        SCOPED_TRACE (extensionFor (format));
        const auto written = writeAudioFile (folder.path(), "24-bit", programme (2), testRate, format);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (written.loadFileAsData (bytes));
        ASSERT_TRUE (claimSampleSize (bytes, format, 20));
        const auto twenty = folder.path().getChildFile (juce::String ("20-bit") + extensionFor (format));
        ASSERT_TRUE (twenty.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto expected = runMeterBinary ({ "--json", pathOf (written) });
        const auto measured = runMeterBinary ({ "--json", pathOf (twenty) });
        ASSERT_EQ (expected.exitCode, 0) << expected.err;
        ASSERT_EQ (measured.exitCode, 0) << measured.err;
        EXPECT_EQ (measuredFigures (firstFileReport (measured.out)), measuredFigures (firstFileReport (expected.out)));
    }
}

// The text report names the container, the stream, its codec and layout.
TEST (CompressedFormatReport, NamesTheStreamCodecAndLayout)
{
    TemporaryFolder folder;
    const auto file =
        encodeWithFfmpeg (folder.path(), "film.m4a", programme (6), testRate, { "-c:a", "aac", "-ac", "6" });
    const auto outcome = runMeterBinary ({ pathOf (file) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (outcome.out, HasSubstr ("  Format            M4A, 48000 Hz, 5.1 (L R C LFE Ls Rs), 0:00:04.5"));
    EXPECT_THAT (outcome.out, HasSubstr ("  Stream            0:a:0 of 1 (#0:0), aac (LC), 5.1\n"));
}

// ---------------------------------------------------------------- streams

// A delivery as it comes: a picture and two programmes, the second one
// flagged as the default.
class TwoProgrammeMovie : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto stereo =
            writeAudioFile (folder.path(), "stereo", programme (2), testRate, FileFormat::wav, true).getFullPathName();
        const auto quieter =
            writeAudioFile (folder.path(), "quieter", ProgrammeBuilder (testRate, 2).noise (4.5, -30.0, 3).build(),
                            testRate, FileFormat::wav, true)
                .getFullPathName();
        ASSERT_TRUE (runFfmpeg ({ "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc=duration=4.5:size=160x90:rate=25",
                                  "-i",
                                  quieter.toStdString(),
                                  "-i",
                                  stereo.toStdString(),
                                  "-map",
                                  "0:v",
                                  "-map",
                                  "1:a",
                                  "-map",
                                  "2:a",
                                  "-c:v",
                                  "mpeg4",
                                  "-c:a",
                                  "aac",
                                  "-disposition:a:0",
                                  "0",
                                  "-disposition:a:1",
                                  "default",
                                  pathOf (movie) }));
    }

    juce::String figuresOf (const std::vector<std::string>& arguments)
    {
        const auto outcome = runMeterBinary (arguments);
        EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
        return measuredFigures (firstFileReport (outcome.out));
    }

    TemporaryFolder folder;
    juce::File movie = folder.path().getChildFile ("delivery.mp4");
};

TEST_F (TwoProgrammeMovie, TheDefaultIsFfmpegsBestAndStreamPicksAnother)
{
    const auto best = runMeterBinary ({ "--json", pathOf (movie) });
    ASSERT_EQ (best.exitCode, 0) << best.err;
    const auto report = firstFileReport (best.out);
    EXPECT_EQ (static_cast<int> (report["stream"]["index"]), 2); // after the picture and the first programme
    EXPECT_EQ (static_cast<int> (report["stream"]["audioIndex"]), 1);
    EXPECT_EQ (static_cast<int> (report["stream"]["audioStreams"]), 2);
    EXPECT_EQ (measuredFigures (report), figuresOf ({ "--json", pathOf (ffmpegReferenceDecode (movie, 1)) }));

    for (const int stream : { 0, 1 })
    {
        SCOPED_TRACE (stream);
        EXPECT_EQ (figuresOf ({ "--json", "--stream", std::to_string (stream), pathOf (movie) }),
                   figuresOf ({ "--json", pathOf (ffmpegReferenceDecode (movie, stream)) }));
    }

    const auto text = runMeterBinary ({ "--stream=0", pathOf (movie) });
    EXPECT_THAT (text.out, HasSubstr ("  Stream            0:a:0 of 2 (#0:1), aac (LC), stereo\n"));
    EXPECT_THAT (text.out, HasSubstr ("  Note              only audio stream 0:a:0 is measured; the file holds 1 other "
                                      "audio stream (--streams measures several as one programme)\n"));
}

TEST_F (TwoProgrammeMovie, AStreamThatIsNotThereIsOneLine)
{
    const auto outcome = runMeterBinary ({ "--stream", "2", pathOf (movie) });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err, "vorlund-meter: " + pathOf (movie)
                                + ": has no audio stream 2 (its 2 audio streams are --stream 0 to 1)\n");
    EXPECT_EQ (outcome.out, "");
}

// ---------------------------------------------------------------- standard input

// A PCM file read by FFmpeg from a pipe and by the WAV reader from its file:
// the same samples, the same figures; only the name and the stream differ.
TEST (StandardInput, APcmWavGivesTheSameJsonAsItsFile)
{
    TemporaryFolder folder;

    for (const auto& c : pcmFileCases)
    {
        SCOPED_TRACE (c.name);
        const auto file =
            writeAudioFile (folder.path(), c.name, programme (c.channels), testRate, c.format, c.floatingPoint);
        const auto fromFile = runMeterBinary ({ "--json", pathOf (file) });
        const auto fromPipe = runMeterBinaryReadingPipe ({ "--json", "-" }, file);
        ASSERT_EQ (fromPipe.exitCode, 0) << fromPipe.err;

        auto piped = juce::JSON::parse (juce::String (fromPipe.out));
        auto* report = piped["files"][0].getDynamicObject();
        ASSERT_NE (report, nullptr);
        EXPECT_EQ (report->getProperty ("file").toString(), "-");
        EXPECT_THAT (report->getProperty ("stream")["codec"].toString().toStdString(), StartsWith ("pcm_"));
        report->setProperty ("file", juce::String (pathOf (file)));
        report->removeProperty ("stream");
        EXPECT_EQ (juce::JSON::toString (piped),
                   juce::JSON::toString (juce::JSON::parse (juce::String (fromFile.out))));
    }
}

// A compressed stream of unknown length from a pipe reads as its file does.
TEST (StandardInput, AnOggStreamReadsAsItsFile)
{
    TemporaryFolder folder;
    const auto file = encodeWithFfmpeg (folder.path(), "song.ogg", programme (2), testRate, { "-c:a", "libvorbis" });
    const auto fromFile = runMeterBinary ({ "--json", pathOf (file) });
    const auto fromPipe = runMeterBinaryReadingPipe ({ "--json", "-" }, file);
    ASSERT_EQ (fromPipe.exitCode, 0) << fromPipe.err;
    EXPECT_EQ (firstFileReport (fromPipe.out)["stream"]["codec"].toString(), "vorbis");
    EXPECT_EQ (measuredFigures (firstFileReport (fromPipe.out)), measuredFigures (firstFileReport (fromFile.out)));
}

// Its graph in a folder is named for it, not "-.png".
TEST (StandardInput, GraphInAFolderIsNamedForIt)
{
    TemporaryFolder folder;
    const auto file = writeAudioFile (folder.path(), "programme", programme (2), testRate, FileFormat::wav);
    const auto graphs = folder.path().getChildFile ("graphs");
    const auto outcome = runMeterBinaryReadingPipe ({ "--plot", pathOf (graphs) + "/", "-" }, file);
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE (graphs.getChildFile ("standard-input.png").existsAsFile());
}

// A pipe leaves no file behind: its loudness is measured and reported, but
// cannot be written into it or checked against its bext chunk.
TEST (StandardInput, NoFileToWriteTheLoudnessInto)
{
    TemporaryFolder folder;
    const auto file = writeAudioFile (folder.path(), "programme", programme (2), testRate, FileFormat::wav);
    for (const auto* option : { "--write-bext", "--check-bext" })
    {
        SCOPED_TRACE (option);
        const auto outcome = runMeterBinaryReadingPipe ({ option, "-" }, file);
        EXPECT_EQ (outcome.exitCode, 2);
        EXPECT_THAT (outcome.err, StartsWith ("vorlund-meter: -: "));
        EXPECT_THAT (outcome.err, HasSubstr ("standard input leaves no file to read or write the loudness in\n"));
        EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1);
        EXPECT_THAT (outcome.out, HasSubstr ("Integrated"));
    }
}

TEST (StandardInput, NothingToReadAndOnlyOnce)
{
    TemporaryFolder folder;
    const auto empty = folder.path().getChildFile ("empty");
    empty.create();
    const auto nothing = runMeterBinaryReadingPipe ({ "-" }, empty);
    EXPECT_EQ (nothing.exitCode, 2);
    EXPECT_EQ (nothing.err, "vorlund-meter: -: nothing to read (0 bytes)\n");
    EXPECT_EQ (nothing.out, "");

    const auto twice = runMeterBinaryReadingPipe ({ "-", "-" }, empty);
    EXPECT_EQ (twice.exitCode, 2);
    EXPECT_THAT (twice.err, StartsWith ("vorlund-meter: standard input (-) can be read only once\n"));
}

// A pipe of unknown length gets its bar once 30 s have been read, with the
// time read in place of a share.
TEST (StandardInput, ProgressOfUnknownLengthShowsTheTimeRead)
{
    TemporaryFolder folder;
    const auto file =
        encodeWithFfmpeg (folder.path(), "long.ogg", ProgrammeBuilder (testRate, 2).noise (40.0, -30.0, 2).build(),
                          testRate, { "-c:a", "libvorbis", "-q:a", "0" });
    const auto command = "cat '" + pathOf (file) + "' | '" + std::string (VORLUND_METER_BINARY) + "' -";
    const auto onTerminal = test::runProcessOnTerminal ("/bin/sh", { "-c", command });
    EXPECT_EQ (onTerminal.exitCode, 0);
    EXPECT_THAT (onTerminal.err, HasSubstr (" read, length unknown"));
    EXPECT_EQ (onTerminal.err.substr (onTerminal.err.size() - 4), "\r\x1b[K");
    EXPECT_THAT (onTerminal.out, HasSubstr ("Integrated"));
}

// ---------------------------------------------------------------- bad input

struct BadStreamCase
{
    const char* name;
    std::function<juce::File (const juce::File& folder)> make;
    std::vector<std::string> options;
    std::string reason; // the whole reason, or its start when it ends in "..."
};

void PrintTo (const BadStreamCase& c, std::ostream* os) { *os << c.name; }

juce::File cutInHalf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    file.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    return file;
}

// Random bytes over a stretch in the middle of the audio.
juce::File damagedInTheMiddle (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::mt19937 random (5);
    auto* data = static_cast<unsigned char*> (bytes.getData());
    for (auto i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 4000; ++i)
        data[i] = static_cast<unsigned char> (random());
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// One bit changed in the middle of the audio, where only a checksum can tell.
juce::File flippedInTheMiddle (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    static_cast<unsigned char*> (bytes.getData())[bytes.getSize() / 2 + 7] ^= 0x10;
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The last byte of an AC-3 frame past the middle, which is its CRC: the
// frame decodes as before, and only the check can tell.
juce::File ac3FrameCrcChanged (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* data = static_cast<unsigned char*> (bytes.getData());
    for (auto at = bytes.getSize() / 2; at + 1 < bytes.getSize(); ++at)
        if (data[at] == 0x0b && data[at + 1] == 0x77)
        {
            data[at - 1] ^= 0x01;
            break;
        }
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// A WAV file whose format tag names no codec anyone decodes.
juce::File unknownCodecWav (const juce::File& folder)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = 4800u * 4u;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (4 + 8 + 16 + 8 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (static_cast<short> (0xbeef));
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    out.writeRepeatedByte (0, dataBytes);
    const auto file = folder.getChildFile ("beef.wav");
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

const BadStreamCase badStreamCases[] = {
    { "NoAudioStream",
      [] (const juce::File& f)
      {
          runFfmpeg ({ "-f", "lavfi", "-i", "testsrc=duration=1:size=160x90", "-c:v", "mpeg4",
                       pathOf (f.getChildFile ("picture.mp4")) });
          return f.getChildFile ("picture.mp4");
      },
      {},
      "has no audio stream" },
    { "UndecodableStream",
      [] (const juce::File& f) {
          return damagedInTheMiddle (
              encodeWithFfmpeg (f, "damaged.mkv", programme (2, 9.0), testRate, { "-c:a", "flac" }));
      },
      {},
      "undecodable audio stream 0:a:0 (flac) after ..." },
    { "FlacFrameFailingItsCrcInMatroska",
      [] (const juce::File& f) {
          return flippedInTheMiddle (
              encodeWithFfmpeg (f, "flipped.mkv", programme (2, 9.0), testRate, { "-c:a", "flac" }));
      },
      {},
      "undecodable audio stream 0:a:0 (flac) after ..." },
    { "Ac3FrameFailingItsCrc",
      [] (const juce::File& f) {
          return ac3FrameCrcChanged (
              encodeWithFfmpeg (f, "flipped.ac3", programme (2, 9.0), testRate, { "-c:a", "ac3" }));
      },
      {},
      "undecodable audio stream 0:a:0 (ac3) after ..." },
    { "TruncatedMp4",
      [] (const juce::File& f)
      {
          return cutInHalf (encodeWithFfmpeg (f, "cut.m4a", programme (2, 9.0), testRate,
                                              { "-c:a", "aac", "-movflags", "+faststart" }));
      },
      {},
      "truncated: its header announces 432000 samples (9.000 s) but the audio data ends early, after ..." },
    { "TruncatedMp3",
      [] (const juce::File& f) {
          return cutInHalf (encodeWithFfmpeg (f, "cut.mp3", programme (2, 9.0), testRate, { "-c:a", "libmp3lame" }));
      },
      {},
      "truncated: its header announces ..." },
    { "MovieHeaderCutOff",
      [] (const juce::File& f) {
          return cutInHalf (encodeWithFfmpeg (f, "cut.mp4", programme (2), testRate, { "-c:a", "aac" }));
      },
      {},
      "damaged or cut off: its MP4/MOV header cannot be read (Invalid data found when processing input)" },
    { "CodecMissing",
      unknownCodecWav,
      {},
      "cannot decode its audio stream 0:a:0: there is no decoder for its codec, unknown (tag 0xbeef)" },
    { "SevenPointOne",
      [] (const juce::File& f) {
          return encodeWithFfmpeg (f, "7.1.mkv", programme (8, 1.0), testRate, { "-c:a", "flac" });
      },
      {},
      "has 8 channels whose loudspeakers (FFmpeg layout 7.1(wide)) make no layout the meter knows; name their "
      "layout with --layout 7.1 or 5.1.2" },
    { "SixChannelsThatAreNotFivePointOne",
      [] (const juce::File& f)
      {
          return encodeWithFfmpeg (f, "hexagonal.w64", programme (6, 1.0), testRate,
                                   { "-c:a", "pcm_s16le", "-af", "channelmap=channel_layout=hexagonal" });
      },
      {},
      "has 6 channels whose loudspeakers (FFmpeg layout hexagonal) make no layout the meter knows; name their "
      "layout with --layout 5.1" },
    { "StreamBeyondTheOnlyOne",
      [] (const juce::File& f) {
          return encodeWithFfmpeg (f, "song.opus", programme (2, 1.0), testRate, { "-c:a", "libopus" });
      },
      { "--stream", "1" },
      "has no audio stream 1 (its one audio stream is --stream 0)" },
};

class BadStream : public ::testing::TestWithParam<BadStreamCase>
{
protected:
    TemporaryFolder folder;
};

// One line on standard error, exit status 2, and nothing written: no report,
// no rows, no graph.
TEST_P (BadStream, OneLineAndNothingWritten)
{
    const auto& c = GetParam();
    const auto file = pathOf (c.make (folder.path()));
    const auto csv = folder.path().getChildFile ("rows.csv");
    const auto graph = folder.path().getChildFile ("graph.png");
    auto arguments = c.options;
    for (const auto& argument : { std::string ("--csv"), pathOf (csv), std::string ("--plot"), pathOf (graph), file })
        arguments.push_back (argument);
    const auto outcome = runMeterBinary (arguments);

    EXPECT_EQ (outcome.exitCode, 2);
    const auto prefix = "vorlund-meter: " + file + ": ";
    const juce::String reason (c.reason);
    if (reason.endsWith ("..."))
        EXPECT_THAT (outcome.err, StartsWith (prefix + reason.dropLastCharacters (3).toStdString()));
    else
        EXPECT_EQ (outcome.err, prefix + c.reason + "\n");
    EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ (outcome.out, "");
    EXPECT_EQ (csv.loadFileAsString().trimEnd(),
               "file,time_s,momentary_lufs,short_term_lufs,integrated_lufs,true_peak_dbtp");
    EXPECT_FALSE (graph.exists());
}

INSTANTIATE_TEST_SUITE_P (Ffmpeg, BadStream, ::testing::ValuesIn (badStreamCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// ---------------------------------------------------------------- folders

// A folder of several formats is measured in the same natural order, in
// parallel, as one album, against a delivery standard, with a graph each; what is
// not audio is left out.
TEST (MixedFolder, EveryFormatInOrderAndAsOneAlbum)
{
    TemporaryFolder folder;
    const auto album = folder.path().getChildFile ("album");
    album.createDirectory();
    writeAudioFile (album, "01 Intro", programme (2), testRate, FileFormat::wav);
    encodeWithFfmpeg (album, "02 Song.mp3", programme (2), testRate, { "-c:a", "libmp3lame" });
    encodeWithFfmpeg (album, "03 Ballad.opus", programme (1), testRate, { "-c:a", "libopus" });
    encodeWithFfmpeg (album, "10 Film.MOV", programme (2), testRate, { "-c:a", "aac" });
    for (const auto& source : album.findChildFiles (juce::File::findFiles, false, "*-source.wav"))
        source.deleteFile();
    album.getChildFile ("notes.txt").replaceWithText ("liner notes");

    const auto graphs = folder.path().getChildFile ("graphs");
    const auto outcome =
        runMeterBinary ({ "--json", "--album", "--spec", "ebu-r128", "--plot", pathOf (graphs) + "/", pathOf (album) });
    ASSERT_EQ (outcome.exitCode, 1) << outcome.err; // far louder than -23 LUFS
    EXPECT_EQ (outcome.err, "");
    const auto document = juce::JSON::parse (juce::String (outcome.out));
    std::vector<juce::String> names, formats;
    for (const auto& file : *document["files"].getArray())
    {
        names.push_back (juce::File (file["file"].toString()).getFileName());
        formats.push_back (file["format"].toString());
        EXPECT_EQ (file["spec"]["name"].toString(), "ebu-r128");
        EXPECT_FALSE (static_cast<bool> (file["spec"]["passed"]));
        EXPECT_TRUE (graphs.getChildFile (juce::File (file["file"].toString()).getFileNameWithoutExtension() + ".png")
                         .existsAsFile());
    }
    EXPECT_EQ (names, (std::vector<juce::String>{ "01 Intro.wav", "02 Song.mp3", "03 Ballad.opus", "10 Film.MOV" }));
    EXPECT_EQ (formats, (std::vector<juce::String>{ "WAV", "MP3", "Ogg", "MOV" }));
    EXPECT_EQ (static_cast<int> (document["album"]["files"]), 4);
}

// ---------------------------------------------------------------- gain tags

// What FFmpeg reads can carry its loudness: an album of MP3, AAC, Vorbis and
// Opus files gets the gains measured through FFmpeg, ffprobe reads back what
// the report says was written, and the audio measures as before.
TEST (CompressedAlbum, GainTagsReadBackByFfprobe)
{
    TemporaryFolder folder;
    std::vector<std::string> files;
    const std::pair<const char*, std::vector<std::string>> songs[] = {
        { "01.mp3", { "-c:a", "libmp3lame" } },
        { "02.m4a", { "-c:a", "aac" } },
        { "03.ogg", { "-c:a", "libvorbis" } },
        { "04.opus", { "-c:a", "libopus" } },
    };
    for (const auto& [name, encoding] : songs)
        files.push_back (pathOf (encodeWithFfmpeg (folder.path(), name, programme (2), testRate, encoding)));

    auto arguments = std::vector<std::string>{ "--json", "--tag", "replaygain", "--album" };
    arguments.insert (arguments.end(), files.begin(), files.end());
    const auto tagged = runMeterBinary (arguments);
    ASSERT_EQ (tagged.exitCode, 0) << tagged.err;

    const auto ffprobe = juce::File (ffmpegPath()).getSiblingFile ("ffprobe").getFullPathName().toStdString();
    const auto reports = juce::JSON::parse (juce::String (tagged.out))["files"];
    ASSERT_EQ (reports.size(), 4);
    for (int i = 0; i < reports.size(); ++i)
    {
        const auto& report = reports[i];
        SCOPED_TRACE (report["file"].toString());
        const auto read =
            test::runProcess (ffprobe, { "-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                                         "default=noprint_wrappers=1", report["file"].toString().toStdString() });
        const auto* fields = report["written"]["tags"]["fields"].getDynamicObject();
        ASSERT_NE (fields, nullptr);
        EXPECT_GE (fields->getProperties().size(), 2);
        for (const auto& field : fields->getProperties())
            EXPECT_THAT (
                juce::String (read.out).toLowerCase().toStdString(),
                HasSubstr (
                    ("tag:" + field.name.toString() + "=" + field.value.toString()).toLowerCase().toStdString()));

        const auto remeasured = runMeterBinary ({ "--json", report["file"].toString().toStdString() });
        EXPECT_EQ (measuredFigures (firstFileReport (remeasured.out)),
                   [&report]
                   {
                       auto untagged = report.clone();
                       untagged.getDynamicObject()->removeProperty ("written");
                       return measuredFigures (untagged);
                   }());
    }
}

} // namespace
} // namespace vorlund::analyzer
