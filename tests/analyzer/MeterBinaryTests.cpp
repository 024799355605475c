// The built vorlund-meter as a user or a CI script runs it: messages, exit
// codes, JSON and the progress bar.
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

using ::testing::HasSubstr;
using ::testing::Not;

class MeterBinary : public ::testing::Test
{
protected:
    // 10 s of a -23 dBFS stereo sine: -23 LUFS integrated.
    std::string goodFile()
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (10.0, -23.0, 997.0).build();
        return pathOf (writeAudioFile (folder.path(), "good", audio, testRate, FileFormat::wav));
    }

    TemporaryFolder folder;
};

// ---------------------------------------------------------------- bad input

struct BadInputCase
{
    const char* name;
    std::function<juce::File (const juce::File& folder)> make;
    std::string reason;
};

void PrintTo (const BadInputCase& c, std::ostream* os) { *os << c.name; }

juce::File truncated (const juce::File& folder, FileFormat format, double keepFraction)
{
    const auto audio = ProgrammeBuilder (testRate, 2).noise (2.0, -20.0, 9).build();
    const auto file = writeAudioFile (folder, "cut", audio, testRate, format);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    bytes.setSize (static_cast<size_t> (static_cast<double> (bytes.getSize()) * keepFraction));
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

juce::File withChannels (const juce::File& folder, FileFormat format, int channels)
{
    juce::AudioBuffer<float> audio (channels, 4800);
    audio.clear();
    return writeAudioFile (folder, "multichannel", audio, testRate, format);
}

const std::string truncatedReason =
    "truncated: its header announces 96000 samples (2.000 s) but the audio data ends early";

const BadInputCase badInputCases[] = {
    { "Missing", [] (const juce::File& f) { return f.getChildFile ("missing.wav"); }, "no such file" },
    { "FolderWithoutAudio",
      [] (const juce::File& f)
      {
          f.getChildFile ("folder.wav").createDirectory();
          return f.getChildFile ("folder.wav");
      },
      "is a folder without audio files" },
    { "EmptyFile",
      [] (const juce::File& f)
      {
          f.getChildFile ("empty.wav").create();
          return f.getChildFile ("empty.wav");
      },
      "empty file (0 bytes)" },
    { "Text",
      [] (const juce::File& f)
      {
          f.getChildFile ("notes.wav").replaceWithText ("Mix notes: bring the vocal up 1 dB.\n");
          return f.getChildFile ("notes.wav");
      },
      "not an audio or video file in any known format" },
    { "BrokenRiffHeader",
      [] (const juce::File& f)
      {
          f.getChildFile ("broken.wav").replaceWithText ("RIFF\x24\x00\x00\x00WAVEjunk");
          return f.getChildFile ("broken.wav");
      },
      "not an audio or video file in any known format" },
    { "NoSamples",
      [] (const juce::File& f)
      { return writeAudioFile (f, "no-samples", juce::AudioBuffer<float> (2, 0), testRate, FileFormat::wav); },
      "contains no audio (0 samples)" },
    { "TruncatedWav", [] (const juce::File& f) { return truncated (f, FileFormat::wav, 0.5); }, truncatedReason },
    { "TruncatedAiff", [] (const juce::File& f) { return truncated (f, FileFormat::aiff, 0.5); }, truncatedReason },
    { "TruncatedFlac", [] (const juce::File& f) { return truncated (f, FileFormat::flac, 0.6); }, truncatedReason },
    { "TruncatedWavLastFrame", [] (const juce::File& f) { return truncated (f, FileFormat::wav, 0.99999); },
      truncatedReason },
    { "SampleRateTooLow",
      [] (const juce::File& f)
      {
          return writeAudioFile (f, "low-rate", ProgrammeBuilder (4000.0, 1).sine (1.0, -20.0, 400.0).build(), 4000.0,
                                 FileFormat::wav);
      },
      "unsupported sample rate of 4000 Hz (8000 to 768000 Hz can be measured)" },
    { "EightChannelWav", [] (const juce::File& f) { return withChannels (f, FileFormat::wav, 8); },
      "has 8 channels whose loudspeakers (WAV channel mask 0xff) make no layout the meter knows; name their layout "
      "with --layout 7.1 or 5.1.2" },
    { "ThreeChannelAiff", [] (const juce::File& f) { return withChannels (f, FileFormat::aiff, 3); },
      "has 3 channels that name no loudspeakers in an AIFF file; name their layout with --layout 3.0" },
};

class BadInput : public MeterBinary, public ::testing::WithParamInterface<BadInputCase>
{
};

// One line names the file and the reason; the good file beside it is still
// analysed, and the exit status says that not everything could be read.
TEST_P (BadInput, OneLineAndTheOtherFilesStillAnalysed)
{
    const auto good = goodFile();
    const auto bad = pathOf (GetParam().make (folder.path()));
    const auto outcome = runMeterBinary ({ bad, good });

    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err, "vorlund-meter: " + bad + ": " + GetParam().reason + "\n");
    EXPECT_THAT (outcome.out, HasSubstr (good + "\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("Integrated        -23.0 LUFS"));
    EXPECT_THAT (outcome.out, Not (HasSubstr (bad + "\n")));
}

INSTANTIATE_TEST_SUITE_P (Files, BadInput, ::testing::ValuesIn (badInputCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// ---------------------------------------------------------------- bad usage

struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments; // "GOOD" stands for a readable file
    std::string message;
};

void PrintTo (const UsageCase& c, std::ostream* os) { *os << c.name; }

class BadUsage : public MeterBinary, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P (BadUsage, ExplainsAndExitsWith2)
{
    auto arguments = GetParam().arguments;
    for (auto& argument : arguments)
        if (argument == "GOOD")
            argument = goodFile();

    const auto outcome = runMeterBinary (arguments);
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err,
               "vorlund-meter: " + GetParam().message + "\nTry 'vorlund-meter --help' for more information.\n");
    EXPECT_EQ (outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P (
    Arguments, BadUsage,
    ::testing::Values (
        UsageCase{ "NoFiles", {}, "no audio files given" },
        UsageCase{ "OnlyOptions", { "--json", "--target", "-14" }, "no audio files given" },
        UsageCase{ "UnknownOption", { "--loud", "GOOD" }, "unknown option '--loud'" },
        UsageCase{ "ValueOnAFlag", { "--json=yes", "GOOD" }, "unknown option '--json=yes'" },
        UsageCase{
            "TargetMissingValue", { "GOOD", "--target" }, "--target needs a loudness in LUFS, e.g. --target -14" },
        UsageCase{ "TargetNotANumber",
                   { "--target", "loud", "GOOD" },
                   "--target must be a loudness from -70 to 0 LUFS, not 'loud'" },
        UsageCase{ "TargetAboveFullScale",
                   { "--target=3", "GOOD" },
                   "--target must be a loudness from -70 to 0 LUFS, not '3'" },
        UsageCase{
            "NegativeTolerance", { "--tolerance", "-1", "GOOD" }, "--tolerance must be from 0 to 20 LU, not '-1'" },
        UsageCase{ "CsvMissingPath",
                   { "GOOD", "--csv" },
                   "--csv needs a file to write, e.g. --csv loudness.csv (- for standard output)" },
        UsageCase{ "TwoDocumentsOnStandardOutput",
                   { "--json", "--ndjson", "GOOD" },
                   "--json, --ndjson and --csv - all write to standard output; choose one" },
        UsageCase{ "BlockSizeZero",
                   { "--block-size", "0", "GOOD" },
                   "--block-size must be a whole number from 16 to 8192, not '0'" },
        UsageCase{ "BlockSizeFraction",
                   { "--block-size", "512.5", "GOOD" },
                   "--block-size must be a whole number from 16 to 8192, not '512.5'" },
        UsageCase{ "StreamMissingValue",
                   { "GOOD", "--stream" },
                   "--stream needs the number of an audio stream, from 0, e.g. --stream 1" },
        UsageCase{ "StreamNegative",
                   { "--stream=-1", "GOOD" },
                   "--stream must be a whole number from 0 (the first audio stream), not '-1'" },
        UsageCase{ "StandardInputTwice", { "-", "GOOD", "-" }, "standard input (-) can be read only once" },
        UsageCase{
            "ListAndFileOnStandardInput", { "--files-from", "-", "-" }, "standard input (-) can be read only once" },
        UsageCase{ "FilesFromMissingValue",
                   { "GOOD", "--files-from" },
                   "--files-from needs a file that lists the files, one a line (- for standard input)" },
        UsageCase{ "ShardMissingValue",
                   { "GOOD", "--shard" },
                   "--shard needs this worker's share of the files, K/N, e.g. --shard 1/4" },
        UsageCase{ "ShardBeyondItsCount",
                   { "--shard", "5/4", "GOOD" },
                   "--shard must be K/N, whole numbers with 1 <= K <= N, not '5/4'" },
        UsageCase{ "ShardFromZero",
                   { "--shard=0/4", "GOOD" },
                   "--shard must be K/N, whole numbers with 1 <= K <= N, not '0/4'" },
        UsageCase{ "ShardNotAFraction",
                   { "--shard", "2", "GOOD" },
                   "--shard must be K/N, whole numbers with 1 <= K <= N, not '2'" },
        UsageCase{ "ResultsOnStandardOutput",
                   { "--results", "-", "GOOD" },
                   "--results names a file that a later run can resume from, not standard output" },
        UsageCase{ "ResultsWithTheAlbum",
                   { "--results", "r.jsonl", "--album", "GOOD" },
                   "--results writes each file's line as soon as it is done, but --album, --write-bext and --tag wait "
                   "for every file; run them apart" },
        UsageCase{
            "QuietWithJson",
            { "--quiet", "--json", "GOOD" },
            "--quiet prints only the catalogue's summary on standard output; leave out --json, --ndjson and --csv -" },
        UsageCase{
            "SummaryWithoutResults", { "--summarise-results" }, "--summarise-results needs the results files to read" },
        UsageCase{ "SummaryOfAShard",
                   { "--summarise-results", "--shard", "1/2", "GOOD" },
                   "--summarise-results reads results files; it goes only with --target, --tolerance, --spec, "
                   "--require-target and --quiet" },
        UsageCase{ "OneGraphForAList",
                   { "--plot", "graph.png", "--files-from", "GOOD" },
                   "--plot names one file, but --files-from may list several; name a folder instead" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// ---------------------------------------------------------------- targets

struct TargetCase
{
    const char* name;
    std::vector<std::string> options;
    bool silentFile;
    int exitCode;
    std::string verdict;
};

void PrintTo (const TargetCase& c, std::ostream* os) { *os << c.name; }

class TargetExit : public MeterBinary, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P (TargetExit, MissedTargetExits1OnlyWhenRequired)
{
    const auto& c = GetParam();
    auto arguments = c.options;
    if (c.silentFile)
        arguments.push_back (pathOf (writeAudioFile (
            folder.path(), "silent", ProgrammeBuilder (testRate, 2).silence (5.0).build(), testRate, FileFormat::wav)));
    else
        arguments.push_back (goodFile());

    const auto outcome = runMeterBinary (arguments);
    EXPECT_EQ (outcome.exitCode, c.exitCode);
    EXPECT_THAT (outcome.out, HasSubstr (c.verdict));
    EXPECT_EQ (outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P (
    Targets, TargetExit,
    ::testing::Values (
        TargetCase{ "DefaultTargetMet", { "--require-target" }, false, 0, "Target -23 LUFS   0.0 LU, within +-1.0 LU" },
        TargetCase{ "MissedButNotRequired",
                    { "--target", "-14" },
                    false,
                    0,
                    "Target -14 LUFS   -9.0 LU, missed (tolerance +-1.0 LU)" },
        TargetCase{ "MissedAndRequired",
                    { "--require-target", "--target", "-14" },
                    false,
                    1,
                    "Target -14 LUFS   -9.0 LU, missed (tolerance +-1.0 LU)" },
        TargetCase{ "LouderThanTarget",
                    { "--require-target", "--target=-24.5" },
                    false,
                    1,
                    "Target -24.5 LUFS +1.5 LU, missed (tolerance +-1.0 LU)" },
        TargetCase{ "WiderTolerance",
                    { "--require-target", "--target=-24.5", "--tolerance", "2" },
                    false,
                    0,
                    "Target -24.5 LUFS +1.5 LU, within +-2.0 LU" },
        TargetCase{ "NarrowTolerance",
                    { "--require-target", "--target", "-22.5", "--tolerance", "0.3" },
                    false,
                    1,
                    "missed (tolerance +-0.3 LU)" },
        TargetCase{ "SilenceMissesEveryTarget",
                    { "--require-target" },
                    true,
                    1,
                    "Target -23 LUFS   -inf LU, missed (tolerance +-1.0 LU)" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (MeterBinary, UnreadableFileOutranksAMissedTarget)
{
    const auto outcome = runMeterBinary ({ "--require-target", "--target", "-8", goodFile(), "nowhere.flac" });
    EXPECT_EQ (outcome.exitCode, 2);
}

// ---------------------------------------------------------------- output

TEST_F (MeterBinary, JsonCoversEveryFileInOrder)
{
    const auto good = goodFile();
    const auto outcome = runMeterBinary ({ "--json", "--target", "-14", good, "missing.aiff" });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err, "vorlund-meter: missing.aiff: no such file\n");

    const auto document = juce::JSON::parse (juce::String (outcome.out));
    ASSERT_TRUE (document.isObject()) << outcome.out;
    EXPECT_DOUBLE_EQ (static_cast<double> (document["target"]["lufs"]), -14.0);
    const auto* files = document["files"].getArray();
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 2);

    const auto& first = files->getReference (0);
    EXPECT_EQ (first["file"].toString(), juce::String (good));
    EXPECT_TRUE (static_cast<bool> (first["analysed"]));
    EXPECT_EQ (first["format"].toString(), "WAV");
    EXPECT_EQ (static_cast<int> (first["sampleRate"]), 48000);
    EXPECT_EQ (static_cast<int> (first["channels"]), 2);
    EXPECT_NEAR (static_cast<double> (first["integratedLufs"]), -23.0, 0.05);
    EXPECT_NEAR (static_cast<double> (first["targetDeviationLu"]), -9.0, 0.05);
    EXPECT_FALSE (static_cast<bool> (first["targetMet"]));
    EXPECT_EQ (first["samplePeakDbfs"].getArray()->size(), 2);

    const auto& second = files->getReference (1);
    EXPECT_EQ (second["file"].toString(), "missing.aiff");
    EXPECT_FALSE (static_cast<bool> (second["analysed"]));
    EXPECT_EQ (second["error"].toString(), "no such file");
}

TEST_F (MeterBinary, DemoNeedsNoFile)
{
    const auto outcome = runMeterBinary ({ "--demo" });
    EXPECT_EQ (outcome.exitCode, 0);
    EXPECT_THAT (outcome.out, HasSubstr ("demo programme (generated in memory)\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("Loudness range"));
    EXPECT_THAT (outcome.out, Not (HasSubstr ("inf")));
    EXPECT_EQ (outcome.err, "");
}

TEST_F (MeterBinary, HelpDocumentsTheToleranceAndExitCodes)
{
    const auto outcome = runMeterBinary ({ "--help" });
    EXPECT_EQ (outcome.exitCode, 0);
    EXPECT_THAT (outcome.out, HasSubstr ("Usage: vorlund-meter [OPTIONS] FILE|FOLDER|-..."));
    EXPECT_THAT (outcome.out, HasSubstr ("  --stream N          measure the Nth audio stream of each file"));
    EXPECT_THAT (outcome.out, HasSubstr ("Folders are searched for files ending in:\n  wav wave bwf"));
    EXPECT_THAT (outcome.out, HasSubstr ("--require-target"));
    EXPECT_THAT (outcome.out, HasSubstr ("(default 1.0: within +-1.0 LU)"));
    EXPECT_THAT (outcome.out, HasSubstr ("  2  bad usage, or at least one file could not be read"));
}

// ---------------------------------------------------------------- progress

TEST_F (MeterBinary, ProgressBarOnlyOnATerminalAndOnlyForLongFiles)
{
    const auto longFile =
        pathOf (writeAudioFile (folder.path(), "long", ProgrammeBuilder (testRate, 2).noise (40.0, -20.0, 3).build(),
                                testRate, FileFormat::wav));
    const auto onTerminal = runMeterBinaryOnTerminal ({ longFile });
    EXPECT_EQ (onTerminal.exitCode, 0);
    EXPECT_THAT (onTerminal.err, HasSubstr ("] 100%"));
    EXPECT_THAT (onTerminal.err, HasSubstr ("[#"));
    // Erased at the end, so the terminal is left clean for the report.
    EXPECT_EQ (onTerminal.err.substr (onTerminal.err.size() - 4), "\r\x1b[K");
    EXPECT_THAT (onTerminal.out, HasSubstr ("Integrated"));
    EXPECT_THAT (onTerminal.out, Not (HasSubstr ("%")));

    const auto piped = runMeterBinary ({ longFile });
    EXPECT_EQ (piped.err, "");

    const auto quiet = runMeterBinaryOnTerminal ({ "--no-progress", longFile });
    EXPECT_EQ (quiet.err, "");

    const auto shortFile = runMeterBinaryOnTerminal ({ goodFile() });
    EXPECT_EQ (shortFile.err, "");
}

TEST_F (MeterBinary, ProgressShowsEachLongFileAndReportsFollowTheArguments)
{
    // The shorter file second, so that it may well finish first.
    const auto first =
        pathOf (writeAudioFile (folder.path(), "first", ProgrammeBuilder (testRate, 2).noise (45.0, -20.0, 5).build(),
                                testRate, FileFormat::wav));
    const auto second =
        pathOf (writeAudioFile (folder.path(), "second", ProgrammeBuilder (testRate, 1).sine (32.0, -20.0).build(),
                                testRate, FileFormat::flac));
    const auto onTerminal = runMeterBinaryOnTerminal ({ first, second });

    EXPECT_EQ (onTerminal.exitCode, 0);
    EXPECT_THAT (onTerminal.err, HasSubstr ("first.wav "));
    EXPECT_THAT (onTerminal.err, HasSubstr ("second.flac "));
    EXPECT_EQ (onTerminal.err.substr (onTerminal.err.size() - 4), "\r\x1b[K");
    ASSERT_NE (onTerminal.out.find ("second.flac"), std::string::npos);
    EXPECT_LT (onTerminal.out.find ("first.wav"), onTerminal.out.find ("second.flac"));
}

} // namespace
} // namespace vorlund::analyzer
