// vorlund-meter writing the loudness into files and checking what a file
// claims, as a delivery script runs it.
#include "FfmpegFixtures.h"
#include "MeterBinary.h"
#include "RiffTestFiles.h"
#include "TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;
using namespace vorlund::analyzer::riff;
using ::testing::HasSubstr;
using ::testing::Not;

class LoudnessWriting : public ::testing::Test
{
protected:
    // A -23 LUFS programme, as a recorder's WAV file with the chunks such
    // files carry around the audio.
    juce::File deliveryWav (const juce::String& name, double seconds = 3.0)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (seconds, -23.0, 997.0).build();
        const auto file = writeAudioFile (folder.path(), name, audio, testRate, FileFormat::wav);
        auto chunks = splitRiff (loadBytes (file)).chunks;
        const auto data =
            std::find_if (chunks.begin(), chunks.end(), [] (const TestChunk& c) { return c.id == "data"; });
        const std::vector<TestChunk> before{
            { "LIST", std::string ("INFO") + "IART" + littleEndian (5, 4) + "Band" + '\0' + '\0' },
            { "iXML", "<BWFXML><TAKE>3</TAKE></BWFXML>" + std::string ("\n") },
            { "cue ", littleEndian (0, 4) },
            { "odd ", "xyz", '\0' },
        };
        chunks.insert (data, before.begin(), before.end());
        chunks.push_back ({ "LIST", std::string ("adtl") + "note" + littleEndian (5, 4) + "1234" + '\0' + '\0' });
        saveBytes (file, riffFile (chunks));
        return file;
    }

    juce::File flac (const juce::String& name, double level, double seconds = 3.0)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (seconds, level, 997.0).build();
        return writeAudioFile (folder.path(), name, audio, testRate, FileFormat::flac);
    }

    std::vector<TestChunk> chunksBesidesBext (const juce::File& file)
    {
        auto chunks = splitRiff (loadBytes (file)).chunks;
        std::erase_if (chunks, [] (const TestChunk& c) { return c.id == "bext"; });
        return chunks;
    }

    int filesInFolder() const { return folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }

    TemporaryFolder folder;
};

TEST_F (LoudnessWriting, WriteBextThenCheckItTheOtherChunksUntouched)
{
    const auto wav = deliveryWav ("master");
    const auto chunksBefore = chunksBesidesBext (wav);

    const auto written = runMeterBinary ({ "--write-bext", "--no-progress", pathOf (wav) });
    EXPECT_EQ (written.exitCode, 0) << written.err;
    EXPECT_THAT (written.out, HasSubstr ("\nWritten\n  " + pathOf (wav)
                                         + ": bext chunk added (version 2), the file rewritten\n"
                                           "    LoudnessValue          -23.00 LUFS\n"));
    EXPECT_THAT (written.out, HasSubstr ("    MaxTruePeakLevel       -23.00 dBTP\n"));
    EXPECT_EQ (chunksBesidesBext (wav), chunksBefore);
    EXPECT_TRUE (splitRiff (loadBytes (wav)).sizeMatches);

    const auto checked = runMeterBinary ({ "--check-bext", "--json", pathOf (wav) });
    EXPECT_EQ (checked.exitCode, 0) << checked.err;
    EXPECT_THAT (checked.out, HasSubstr ("\"bextCheck\": { \"passed\": true, \"chunk\": true, \"version\": 2, "
                                         "\"fields\": [{ \"name\": \"LoudnessValue\", \"claimed\": -23.00"));

    // A claim 0.3 LU off fails the check, but not EBU R 128's +-0.5 LU.
    auto bytes = loadBytes (wav);
    const auto bext = bytes.find ("bext");
    ASSERT_NE (bext, std::string::npos);
    bytes.replace (bext + 8 + 412, 2, littleEndian (static_cast<std::uint16_t> (-2270), 2));
    saveBytes (wav, bytes);

    const auto off = runMeterBinary ({ "--check-bext", pathOf (wav) });
    EXPECT_EQ (off.exitCode, 1) << off.err;
    EXPECT_THAT (off.out, HasSubstr ("  Bext loudness     version 2: fail\n"
                                     "    Integrated      claimed -22.70 LUFS, measured -23.00 LUFS: fail, 0.30 LU "
                                     "apart (tolerance 0.10)\n"
                                     "    Loudness range  claimed 0.00 LU, measured 0.00 LU: pass"));
    EXPECT_EQ (runMeterBinary ({ "--check-bext", "--spec", "ebu-r128", pathOf (wav) }).exitCode, 0);

    // In a folder's summary, the file whose claims fail says so beside one
    // whose claims hold.
    const auto other = deliveryWav ("other");
    ASSERT_EQ (runMeterBinary ({ "--write-bext", "--no-progress", pathOf (other) }).exitCode, 0);
    const auto summary = runMeterBinary ({ "--check-bext", "--no-progress", pathOf (wav), pathOf (other) });
    EXPECT_EQ (summary.exitCode, 1) << summary.err;
    EXPECT_THAT (summary.out, HasSubstr ("dBTP  pass, bext fail\n"));
    EXPECT_THAT (summary.out, HasSubstr ("dBTP  pass, bext holds\n"));
}

TEST_F (LoudnessWriting, DryRunPrintsWhatWouldBeWrittenAndChangesNothing)
{
    const auto wav = deliveryWav ("master");
    const auto song = flac ("song", -16.0);
    // Too short for a gated block: loud, yet no integrated loudness to gain from.
    const auto blip = flac ("blip", -16.0, 0.2);
    const auto wavBytes = loadBytes (wav);
    const auto flacBytes = loadBytes (song);

    const auto outcome = runMeterBinary (
        { "--write-bext", "--tag", "replaygain", "--dry-run", pathOf (wav), pathOf (song), pathOf (blip) });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (outcome.out, HasSubstr ("\nWould write (dry run: no file is changed)\n  " + pathOf (wav)
                                         + ": bext chunk added (version 2), the file rewritten\n    LoudnessValue  "
                                           "        -23.00 LUFS\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("  " + pathOf (song)
                                         + ": FLAC tags\n    REPLAYGAIN_TRACK_GAIN  -2.00 dB\n"
                                           "    REPLAYGAIN_TRACK_PEAK  0.158"));
    EXPECT_THAT (outcome.out, HasSubstr ("  " + pathOf (blip)
                                         + ": nothing written: no integrated loudness (silent, or under 0.4 s),"
                                           " so no gain\n"));
    EXPECT_EQ (loadBytes (wav), wavBytes);
    EXPECT_EQ (loadBytes (song), flacBytes);
    EXPECT_EQ (filesInFolder(), 3);
}

// A write that fails half way (here the file-size limit, as a full disk
// would) leaves the original as it was, and no temporary file beside it.
TEST_F (LoudnessWriting, AFailedWriteLeavesTheOriginal)
{
    const auto wav = deliveryWav ("master", 5.0);
    const auto before = loadBytes (wav);
    const auto outcome = runProcess ("/bin/sh", { "-c", "trap '' XFSZ; ulimit -f 200; exec \"$0\" --write-bext \"$1\"",
                                                  VORLUND_METER_BINARY, pathOf (wav) });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_THAT (outcome.err,
                 HasSubstr ("vorlund-meter: " + pathOf (wav) + ": cannot write the new file: File too large\n"));
    EXPECT_THAT (outcome.out, Not (HasSubstr ("Written")));
    EXPECT_EQ (loadBytes (wav), before);
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (LoudnessWriting, EachFileGetsWhatItsKindCarriesOrAClearRefusal)
{
    const auto wav = deliveryWav ("master");
    const auto song = flac ("song", -16.0);
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    } cases[] = {
        { { "--write-bext", pathOf (song) },
          2,
          "vorlund-meter: " + pathOf (song)
              + ": not a WAV file; --write-bext writes into WAV files (--tag replaygain tags FLAC, Ogg Vorbis, Opus, "
                "MP3 and M4A files)\n" },
        { { "--tag", "replaygain", pathOf (wav) },
          2,
          "vorlund-meter: " + pathOf (wav)
              + ": players read no ReplayGain tags from WAV files; --write-bext writes a WAV file's loudness into its "
                "bext chunk\n" },
        { { "--check-bext", pathOf (song) },
          2,
          "vorlund-meter: " + pathOf (song) + ": --check-bext: not a WAV file\n" },
        { { "--check-bext", pathOf (wav) }, 1, "" },
        { { "--write-bext", "--tag", "replaygain", pathOf (wav), pathOf (song) }, 0, "" },
    };
    for (const auto& c : cases)
    {
        const auto outcome = runMeterBinary (c.arguments);
        EXPECT_EQ (outcome.exitCode, c.exitCode) << c.arguments.front();
        EXPECT_EQ (outcome.err, c.err);
    }
    EXPECT_THAT (runMeterBinary ({ "--check-bext", pathOf (wav) }).out,
                 HasSubstr ("Bext loudness     version 2: pass"));
}

TEST_F (LoudnessWriting, AlbumTagsOnEveryTrackReadByMetaflacAudioUntouched)
{
    const auto loud = flac ("01 loud", -14.0);
    const auto quiet = flac ("02 quiet", -26.0);
    const auto audioBefore = audioPacketsMd5 (loud) + audioPacketsMd5 (quiet);

    const auto outcome = runMeterBinary ({ "--tag", "replaygain", "--album", "--json", pathOf (loud), pathOf (quiet) });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    const auto json = juce::JSON::parse (juce::String (outcome.out));
    const auto albumLufs = static_cast<double> (json["album"]["integratedLufs"]);

    std::set<std::string> albumGains;
    for (const auto& entry : *json["files"].getArray())
    {
        const auto file = juce::File (entry["file"].toString());
        const auto tags = runProcess ("/usr/bin/metaflac", { "--export-tags-to=-", pathOf (file) }).out;
        const auto fields = entry["written"]["tags"]["fields"];
        // What the report says was written is what the file holds.
        for (const auto* key :
             { "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK" })
            EXPECT_THAT (tags, HasSubstr (std::string (key) + "=" + fields[key].toString().toStdString() + "\n"));
        const auto trackGain = fields["REPLAYGAIN_TRACK_GAIN"].toString().getDoubleValue();
        EXPECT_NEAR (trackGain, -18.0 - static_cast<double> (entry["integratedLufs"]), 0.011);
        EXPECT_NEAR (fields["REPLAYGAIN_ALBUM_GAIN"].toString().getDoubleValue(), -18.0 - albumLufs, 0.011);
        albumGains.insert (fields["REPLAYGAIN_ALBUM_GAIN"].toString().toStdString());
    }
    EXPECT_EQ (albumGains.size(), 1u);
    EXPECT_EQ (audioPacketsMd5 (loud) + audioPacketsMd5 (quiet), audioBefore);

    // An album with a file missing gets no tags at all.
    const auto tagsBefore = loadBytes (loud);
    const auto missing = folder.path().getChildFile ("03 missing.flac");
    const auto partial = runMeterBinary ({ "--tag", "replaygain", "--album", pathOf (loud), pathOf (missing) });
    EXPECT_EQ (partial.exitCode, 2);
    EXPECT_THAT (partial.err, HasSubstr ("vorlund-meter: --album: nothing written into the files, since not every "
                                         "file of the album could be read\n"));
    EXPECT_EQ (loadBytes (loud), tagsBefore);
}

// Silence has no loudness to claim: the fields stay unset (the range is
// 0 LU), and a check of them agrees.
TEST_F (LoudnessWriting, SilenceIsWrittenAsUnsetFields)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    const auto wav = writeAudioFile (folder.path(), "room-tone", silence, testRate, FileFormat::wav);

    const auto written = runMeterBinary ({ "--write-bext", pathOf (wav) });
    EXPECT_EQ (written.exitCode, 0) << written.err;
    EXPECT_THAT (written.out, HasSubstr ("    LoudnessValue          unset (7FFFh)\n"
                                         "    LoudnessRange          0.00 LU\n"
                                         "    MaxTruePeakLevel       unset (7FFFh)\n"));
    const auto bytes = loadBytes (wav);
    const auto bext = bytes.find ("bext");
    ASSERT_NE (bext, std::string::npos);
    EXPECT_EQ (bytes.substr (bext + 8 + 412, 10), std::string ("\xff\x7f\0\0\xff\x7f\xff\x7f\xff\x7f", 10));

    const auto checked = runMeterBinary ({ "--check-bext", pathOf (wav) });
    EXPECT_EQ (checked.exitCode, 0) << checked.out;
    EXPECT_THAT (checked.out, HasSubstr ("    Integrated      not set, measured -inf LUFS: pass\n"));
}

} // namespace
} // namespace vorlund::analyzer
