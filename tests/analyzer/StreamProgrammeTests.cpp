// --streams: the mono tracks of an MXF or a MOV, made with ffmpeg, measured
// as one programme, exactly as the same channels in one file, and against
// libebur128 with the loudspeakers' positions.
#include "FfmpegFixtures.h"
#include "ReferenceMeter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;
using ::testing::HasSubstr;

// Eight tracks: L R C LFE Ls Rs of a 5.1 mix, then a stereo pair, each its
// own noise at its own level.
juce::AudioBuffer<float> track (int index, double seconds)
{
    // Silence takes its half second from the last part, so the whole lasts `seconds`: 10 s is 4 +
    // 0.5 + 5.5. Anything up to about 0.83 s would leave the last part no length. Each number
    // depends on `index` and `seconds` alone, because the tests build a track twice, once for its
    // file and once for the mix, and compare the two.
    return ProgrammeBuilder (testRate, 1)
        .noise (seconds * 0.4, -18.0 - 2.0 * index, 31 + index, false, 3000.0 + 1500.0 * index)
        .silence (0.5)
        .noise (seconds * 0.6 - 0.5, -27.0 - index, 41 + index, false, 12000.0)
        .build();
}

juce::File writeTrack (const juce::File& folder, int index, double seconds, double rate = testRate)
{
    // The rate is in the name so that one index written at two rates gives two files. The samples
    // are built at `testRate` whatever `rate` is; `rate` goes to the writer alone.
    const auto name = "track" + juce::String (index) + "-" + juce::String (juce::roundToInt (rate));
    return writeAudioFile (folder, name, track (index, seconds), rate, FileFormat::wav);
}

// The tracks as the audio streams of one file, beside a picture where the
// container wants one; PCM, so that the samples stay exactly those written.
juce::File muxTracks (const juce::File& folder, const juce::String& name, const std::vector<juce::File>& tracks)
{
    const auto file = folder.getChildFile (name);
    // The picture is input 0 and lasts 10 s whatever the tracks last.
    std::vector<std::string> arguments{ "-f", "lavfi", "-i", "color=black:s=720x576:r=25:d=10" };
    for (const auto& t : tracks)
        arguments.insert (arguments.end(), { "-i", pathOf (t) });
    arguments.insert (arguments.end(), { "-map", "0:v" });
    // Explicit maps, since ffmpeg by itself would pick a single audio stream. Input 0 is the
    // picture, so track i is input i + 1: tracks[0] is mapped as 1:a and becomes audio stream
    // 0:a:0.
    for (size_t i = 0; i < tracks.size(); ++i)
        arguments.insert (arguments.end(), { "-map", std::to_string (i + 1) + ":a" });
    arguments.insert (arguments.end(), { "-c:v", "mpeg2video", "-b:v", "1M", "-c:a", "pcm_s24le", pathOf (file) });
    // EXPECT, as ASSERT cannot be used in a function that returns a value; after a failure the
    // caller still gets the path.
    EXPECT_TRUE (runFfmpeg (arguments));
    return file;
}

juce::var jsonReport (const std::vector<std::string>& arguments)
{
    const auto outcome = runMeterBinary (arguments);
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    return firstFileReport (outcome.out);
}

// The parameter is the file's name, whose extension makes ffmpeg choose the container.
class StreamsOfOneFile : public ::testing::TestWithParam<const char*>
{
protected:
    TemporaryFolder folder;
};

TEST_P (StreamsOfOneFile, SixMonoTracksMeasureAsTheirFivePointOne)
{
    std::vector<juce::File> tracks;
    juce::AudioBuffer<float> mix (6, static_cast<int> (testRate * 10));
    for (int i = 0; i < 8; ++i)
    {
        tracks.push_back (writeTrack (folder.path(), i, 10.0));
        // Tracks 6 and 7 go into the container but not into the mix, so the figures agree only if
        // --streams 0-5 leaves them out.
        if (i < 6)
            mix.copyFrom (i, 0, track (i, 10.0), 0, 0, mix.getNumSamples());
    }
    const auto file = muxTracks (folder.path(), GetParam(), tracks);
    const auto together = writeAudioFile (folder.path(), "mix", mix, testRate, FileFormat::wav);

    // The first track alone is what a plain reading gives, and it says so.
    const auto alone = runMeterBinary ({ pathOf (file) });
    EXPECT_THAT (alone.out, HasSubstr ("Note              only audio stream 0:a:0 is measured; the file holds 7 other "
                                       "audio streams (--streams measures several as one programme)\n"));

    const auto streams = jsonReport ({ "--json", "--streams", "0-5", pathOf (file) });
    // Compared exactly, without a tolerance: both runs should read the same samples.
    EXPECT_EQ (measuredFigures (streams), measuredFigures (jsonReport ({ "--json", pathOf (together) })));
    EXPECT_EQ (streams["layout"].toString(), "5.1");
    EXPECT_EQ (static_cast<int> (streams["channels"]), 6);

    // Channels in the order of the tracks; the LFE, fourth, is unused because it does not count
    // towards loudness.
    const auto reference =
        measureWithLibebur128 (mix, testRate, 480,
                               { ReferenceChannel::mp030, ReferenceChannel::mm030, ReferenceChannel::mp000,
                                 ReferenceChannel::unused, ReferenceChannel::mp110, ReferenceChannel::mm110 });
    EXPECT_NEAR (static_cast<double> (streams["integratedLufs"]), reference.integratedLufs, 0.02);
    EXPECT_NEAR (static_cast<double> (streams["loudnessRangeLu"]), reference.loudnessRangeLu, 0.1);

    // The same streams listed one by one; another order is another programme.
    EXPECT_EQ (measuredFigures (jsonReport ({ "--json", "--streams", "0,1,2,3,4,5", pathOf (file) })),
               measuredFigures (streams));
    // Left and right change places, and so do the surrounds. Each pair shares one loudness weight,
    // so integrated loudness could not show the change; the first channel's peak can, as it now
    // comes from track 1, whose noise is set 2 dB lower at the start.
    const auto swapped = jsonReport ({ "--json", "--streams", "1,0,2,3,5,4", "--layout", "5.1", pathOf (file) });
    EXPECT_NE (static_cast<double> (swapped["truePeakPerChannelDbtp"][0]),
               static_cast<double> (streams["truePeakPerChannelDbtp"][0]));
}

// Test names may not contain a dot, so tracks.mxf becomes tracks_mxf.
INSTANTIATE_TEST_SUITE_P (Containers, StreamsOfOneFile, ::testing::Values ("tracks.mxf", "tracks.mov"),
                          [] (const auto& testInfo)
                          { return juce::String (testInfo.param).replaceCharacter ('.', '_').toStdString(); });

// A plain TEST does not use the fixture of that name, hence a folder of its own.
TEST (StreamsOfOneFile, DifferentLengthsEndWithTheShortestAndSaySo)
{
    TemporaryFolder folder;
    // Of 6 s and 4 s the second track ends first: the programme lasts 4 s and 0:a:0 has 2 s left
    // over. The 10 s picture does not lengthen it.
    const auto file = muxTracks (folder.path(), "uneven.mov",
                                 { writeTrack (folder.path(), 0, 6.0), writeTrack (folder.path(), 1, 4.0) });
    const auto outcome = runMeterBinary ({ "--streams", "0-1", pathOf (file) });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (outcome.out, HasSubstr ("MOV, 48000 Hz, stereo, 0:00:04.000\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("its audio streams differ in length: the programme ends with the shortest, "
                                         "0:a:1, after 4.000 s; 0:a:0 runs on by 2.000 s\n"));
}

struct StreamsErrorCase
{
    const char* name;
    std::vector<std::string> arguments; // before the file
    // True makes a MOV of two mono tracks, at 48000 and 44100 Hz.
    bool quadTracksAtTwoRates;          // else one 48 kHz track in a WAV file
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would print the raw bytes of the case.
void PrintTo (const StreamsErrorCase& c, std::ostream* os) { *os << c.name; }

// Streams count from 0, so "0,2" asks for a third stream of two. The names become test names:
// letters and digits, each different.
const StreamsErrorCase streamsErrorCases[] = {
    { "DifferentSampleRates",
      { "--streams", "0-1" },
      true,
      "its audio streams 0:a:0 (48000 Hz) and 0:a:1 (44100 Hz) differ in sample rate; one programme keeps one rate" },
    { "StreamBeyondTheFile",
      { "--streams", "0,2" },
      true,
      "has no audio stream 2 (its 2 audio streams are --stream 0 to 1)" },
    { "WavHoldsOneStream",
      { "--streams", "0-1" },
      false,
      "has no audio stream 1 (its one audio stream is --stream 0)" },
};

class StreamsError : public ::testing::TestWithParam<StreamsErrorCase>
{
};

TEST_P (StreamsError, ExitsWith2AndSaysWhy)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    const auto file =
        c.quadTracksAtTwoRates
            ? muxTracks (folder.path(), "rates.mov",
                         { writeTrack (folder.path(), 0, 3.0), writeTrack (folder.path(), 1, 3.0, 44100.0) })
            : writeTrack (folder.path(), 0, 3.0);
    auto arguments = c.arguments;
    arguments.push_back (pathOf (file));
    const auto outcome = runMeterBinary (arguments);
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_THAT (outcome.err, HasSubstr (c.message));
}

INSTANTIATE_TEST_SUITE_P (Files, StreamsError, ::testing::ValuesIn (streamsErrorCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (StreamsOption, ListsAndConflicts)
{
    // Among these, 5-3 runs backwards, 0,0 takes a stream twice, a-b has no numbers and -1 lacks
    // its start.
    for (const auto* bad : { "", "5-3", "0,0", "a-b", "-1" })
    {
        const auto outcome = runMeterBinary ({ "--streams", bad, "--demo" });
        EXPECT_EQ (outcome.exitCode, 2) << bad;
        EXPECT_THAT (outcome.err, HasSubstr ("--streams")) << bad;
    }
    // The test never creates x.mov; the message checked below shows that the run ended over the
    // two options and not over the file.
    const auto both = runMeterBinary ({ "--stream", "1", "--streams", "0-1", "x.mov" });
    EXPECT_EQ (both.exitCode, 2);
    EXPECT_THAT (both.err, HasSubstr ("--stream measures one audio stream, --streams several as one; choose one"));
}

} // namespace
} // namespace vorlund::analyzer
