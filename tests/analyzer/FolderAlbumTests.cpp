// Folders as arguments, the summary table and the album figures of the built
// vorlund-meter.
#include "MeterBinary.h"
#include "ReferenceMeter.h"
#include "TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class FolderAndAlbum : public ::testing::Test
{
protected:
    juce::File tone (const juce::File& in, const juce::String& name, double dbfs, FileFormat format)
    {
        in.createDirectory();
        return writeAudioFile (in, name, ProgrammeBuilder (testRate, 2).sine (3.0, dbfs, 997.0).build(), testRate,
                               format);
    }

    static juce::var jsonOf (const test::ProcessOutcome& outcome)
    {
        const auto document = juce::JSON::parse (juce::String (outcome.out));
        EXPECT_TRUE (document.isObject()) << outcome.out;
        return document;
    }

    static std::vector<juce::String> fileNames (const juce::var& document)
    {
        std::vector<juce::String> names;
        if (const auto* files = document["files"].getArray())
            for (const auto& file : *files)
                names.push_back (file["file"].toString());
        return names;
    }

    TemporaryFolder folder;
};

TEST_F (FolderAndAlbum, AFolderStandsForItsAudioFilesInSortedOrder)
{
    const auto album = folder.path().getChildFile ("album");
    tone (album, "10 Outro", -23.0, FileFormat::flac);
    tone (album, "2 Song", -23.0, FileFormat::aiff);
    tone (album, "01 Intro", -23.0, FileFormat::wav);
    tone (album.getChildFile ("Bonus"), "1", -23.0, FileFormat::wav).moveFileTo (album.getChildFile ("Bonus/1.WAV"));
    album.getChildFile ("notes.txt").replaceWithText ("not audio");
    tone (album.getChildFile (".previews"), "hidden", -23.0, FileFormat::wav);
    album.getChildFile ("._01 Intro.wav").replaceWithText ("macOS resource fork, not audio");
    const auto single = tone (folder.path(), "single", -23.0, FileFormat::wav);

    const auto base = album.getFullPathName();
    const auto outcome = runMeterBinary ({ "--json", pathOf (single), pathOf (album) });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (fileNames (jsonOf (outcome)),
                 ElementsAre (juce::String (pathOf (single)), base + "/01 Intro.wav", base + "/2 Song.aiff",
                              base + "/10 Outro.flac", base + "/Bonus/1.WAV"));
}

TEST_F (FolderAndAlbum, SummaryTableClosesARunOverSeveralFiles)
{
    const auto shelf = folder.path().getChildFile ("shelf");
    tone (shelf, "a", -23.0, FileFormat::wav);
    tone (shelf, "b", -14.0, FileFormat::wav);
    const auto base = shelf.getFullPathName();

    const auto outcome = runMeterBinary ({ pathOf (shelf), "missing.wav" });
    EXPECT_EQ (outcome.exitCode, 2);
    const auto summary = outcome.out.substr (outcome.out.find ("Summary"));
    const auto nameWidth = static_cast<int> (base.length()) + 6;
    const auto row = [nameWidth] (const juce::String& name, const char* rest)
    { return ("  " + name.paddedRight (' ', nameWidth) + rest).toStdString(); };
    EXPECT_EQ (summary, "Summary, target -23 LUFS +-1.0 LU\n"
                            + row ("File", "  Integrated     LRA  Max true peak  Result\n")
                            + row (base + "/a.wav", "  -23.0 LUFS  0.0 LU     -23.0 dBTP  pass\n")
                            + row (base + "/b.wav", "  -14.0 LUFS  0.0 LU     -14.0 dBTP  fail\n")
                            + row ("missing.wav", "           -       -              -  unreadable\n"));

    const auto one = runMeterBinary ({ pathOf (shelf.getChildFile ("a.wav")) });
    EXPECT_THAT (one.out, Not (HasSubstr ("Summary")));
}

TEST_F (FolderAndAlbum, AnEmptyFolderIsExplained)
{
    folder.path().getChildFile ("empty/sub").createDirectory();
    const auto good = tone (folder.path(), "good", -23.0, FileFormat::wav);
    const auto outcome = runMeterBinary ({ pathOf (folder.path().getChildFile ("empty")), pathOf (good) });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err, "vorlund-meter: " + pathOf (folder.path().getChildFile ("empty"))
                                + ": is a folder without audio files\n");
    EXPECT_THAT (outcome.out, HasSubstr ("Integrated        -23.0 LUFS"));
}

// Gating over all files at once is what libebur128 gives as their album
// loudness, and what it reads over the files played one after another but
// for the three gating blocks across each join, which only a meter fed the
// files back to back measures: the tracks begin and end alike, so that those
// move the reading by a few hundredths of an LU at most.
TEST_F (FolderAndAlbum, AlbumIntegratedMatchesLibebur128OverTheConcatenatedFiles)
{
    const auto tracks = folder.path().getChildFile ("tracks");
    tracks.createDirectory();
    const auto track = [] (auto&& middle)
    {
        ProgrammeBuilder builder (testRate, 2);
        builder.sine (2.0, -20.0, 500.0);
        middle (builder);
        return builder.sine (2.0, -20.0, 500.0).build();
    };
    const std::vector<juce::AudioBuffer<float>> programmes{
        track ([] (ProgrammeBuilder& b) { b.noise (8.0, -34.0, 21).sine (4.0, -16.0, 220.0); }),
        track ([] (ProgrammeBuilder& b) { b.silence (2.0).noise (12.0, -22.0, 22, false, 8000.0); }),
        track ([] (ProgrammeBuilder& b) { b.sine (6.0, -45.0, 1000.0).noise (6.0, -18.0, 23, true); }),
    };

    ReferenceMeter concatenated (testRate, 2);
    std::vector<std::unique_ptr<ReferenceMeter>> perTrack;
    for (size_t i = 0; i < programmes.size(); ++i)
    {
        const auto file =
            writeAudioFile (tracks, "track" + juce::String (i + 1), programmes[i], testRate, FileFormat::wav);
        const auto samples = readAudioFile (file);
        concatenated.add (samples, 0, samples.getNumSamples());
        perTrack.push_back (std::make_unique<ReferenceMeter> (testRate, 2));
        perTrack.back()->add (samples, 0, samples.getNumSamples());
    }

    const auto outcome = runMeterBinary ({ "--album", "--json", pathOf (tracks) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    const auto document = jsonOf (outcome);
    const auto& albumFigures = document["album"];
    ASSERT_TRUE (albumFigures.isObject());
    EXPECT_EQ (static_cast<int> (albumFigures["files"]), 3);
    EXPECT_NEAR (static_cast<double> (albumFigures["durationSeconds"]), 50.0, 1.0e-9);

    const auto albumIntegrated = static_cast<double> (albumFigures["integratedLufs"]);
    EXPECT_NEAR (albumIntegrated, concatenated.integratedLufs(), 0.06);
    EXPECT_NEAR (albumIntegrated,
                 ReferenceMeter::integratedLufsOfAll ({ perTrack[0].get(), perTrack[1].get(), perTrack[2].get() }),
                 0.006);
    // Not simply a mean of the tracks' own figures.
    double quietest = 0.0;
    for (const auto& file : *document["files"].getArray())
        quietest = std::min (quietest, static_cast<double> (file["integratedLufs"]));
    EXPECT_GT (albumIntegrated - quietest, 1.0);

    double loudestPeak = -1000.0;
    for (const auto& file : *document["files"].getArray())
        loudestPeak = std::max (loudestPeak, static_cast<double> (file["maxTruePeakDbtp"]));
    EXPECT_DOUBLE_EQ (static_cast<double> (albumFigures["maxTruePeakDbtp"]), loudestPeak);
}

// Tracks of an album may lie either side of the target on purpose: with
// --album the album's verdict decides the exit status.
TEST_F (FolderAndAlbum, AlbumVerdictDecidesTheExitStatus)
{
    const auto tracks = folder.path().getChildFile ("tracks");
    tone (tracks, "quiet", -26.0, FileFormat::wav);
    tone (tracks, "loud", -21.0, FileFormat::flac);

    const auto perTrack = runMeterBinary ({ "--require-target", pathOf (tracks) });
    EXPECT_EQ (perTrack.exitCode, 1);

    const auto asAlbum = runMeterBinary ({ "--album", "--require-target", pathOf (tracks) });
    EXPECT_EQ (asAlbum.exitCode, 0);
    EXPECT_THAT (asAlbum.out, HasSubstr ("Album (2 files, 0:00:06.000)\n  Integrated        -22.8 LUFS\n"));
    EXPECT_THAT (asAlbum.out, HasSubstr ("  Album  "));

    const auto missed = runMeterBinary ({ "--album", "--require-target", "--target", "-16", pathOf (tracks) });
    EXPECT_EQ (missed.exitCode, 1);
}

} // namespace
} // namespace vorlund::analyzer
