// The 100 ms time series of the built vorlund-meter (--csv, --ndjson): its
// rows are the engine's readings at each block's close.
#include "MeterBinary.h"
#include "TestSignals.h"

#include <engine/LoudnessGating.h>
#include <engine/MeteringEngine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::HasSubstr;

constexpr double inf = std::numeric_limits<double>::infinity();

// Two decimals in the output, and the engine's readings are floats.
constexpr double printedTolerance = 0.0051;

struct Row
{
    juce::String file;
    double seconds, momentary, shortTerm, integrated, truePeak;
};

double levelFromCsv (const juce::String& field) { return field.isEmpty() ? -inf : field.getDoubleValue(); }

// Rows of a CSV table without quoted fields.
std::vector<Row> parseCsv (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text.trimEnd());
    EXPECT_EQ (lines[0], "file,time_s,momentary_lufs,short_term_lufs,integrated_lufs,true_peak_dbtp");
    std::vector<Row> rows;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", "\"");
        EXPECT_EQ (fields.size(), 6) << lines[i];
        rows.push_back ({ fields[0].unquoted(), fields[1].getDoubleValue(), levelFromCsv (fields[2]),
                          levelFromCsv (fields[3]), levelFromCsv (fields[4]), levelFromCsv (fields[5]) });
    }
    return rows;
}

double levelFromJson (const juce::var& value) { return value.isVoid() ? -inf : static_cast<double> (value); }

std::vector<Row> parseNdjson (const juce::String& text)
{
    std::vector<Row> rows;
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd()))
    {
        const auto row = juce::JSON::parse (line);
        EXPECT_TRUE (row.isObject()) << line;
        rows.push_back ({ row["file"].toString(), static_cast<double> (row["timeSeconds"]),
                          levelFromJson (row["momentaryLufs"]), levelFromJson (row["shortTermLufs"]),
                          levelFromJson (row["integratedLufs"]), levelFromJson (row["truePeakDbtp"]) });
    }
    return rows;
}

double fromSnapshot (float db) { return db <= MeterSnapshot::floorDb ? -inf : static_cast<double> (db); }

// The plug-in's engine fed host blocks of a tenth of a 100 ms block, read
// after every tenth: the face's readings at each block's close, with the
// true peak of the host blocks in it.
std::vector<Row> engineReadings (const juce::AudioBuffer<float>& audio)
{
    constexpr int hostBlock = 480;
    MeterSnapshot meters;
    MeteringEngine engine (meters);
    engine.prepare (testRate, hostBlock, audio.getNumChannels());
    const LaneControls controls;

    std::vector<Row> rows;
    double peak = -inf;
    juce::AudioBuffer<float> block (audio.getNumChannels(), hostBlock);
    for (int start = 0, count = 1; start + hostBlock <= audio.getNumSamples(); start += hostBlock, ++count)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, start, hostBlock);
        engine.process (block, controls);
        peak = std::max (peak, fromSnapshot (meters.truePeakDb.load()));
        if (count % 10 == 0)
        {
            rows.push_back ({ {},
                              count / 100.0,
                              fromSnapshot (meters.momentaryLufs()),
                              fromSnapshot (meters.shortTermLufs()),
                              fromSnapshot (meters.integratedLufs()),
                              peak });
            peak = -inf;
        }
    }
    return rows;
}

void expectLevel (double actual, double expected, const char* what, double seconds)
{
    SCOPED_TRACE (juce::String (what) + " at " + juce::String (seconds, 1) + " s");
    if (std::isinf (expected))
        EXPECT_EQ (actual, expected);
    else
        EXPECT_NEAR (actual, expected, printedTolerance);
}

void expectRowsMatch (const std::vector<Row>& rows, const std::vector<Row>& reference, bool truePeakToo)
{
    ASSERT_EQ (rows.size(), reference.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& expected = reference[i];
        EXPECT_NEAR (row.seconds, expected.seconds, 1.0e-9);
        expectLevel (row.momentary, expected.momentary, "momentary", expected.seconds);
        expectLevel (row.shortTerm, expected.shortTerm, "short-term", expected.seconds);
        expectLevel (row.integrated, expected.integrated, "integrated", expected.seconds);
        if (truePeakToo)
            expectLevel (row.truePeak, expected.truePeak, "true peak", expected.seconds);
    }
}

// The running integrated loudness of the rows is the shared gating of every
// prefix, however the powers fall: silence first, ties, powers exactly at
// the absolute gate and at a relative gate.
TEST (IntegratedSoFar, IsTheGatedMeanOfEveryPrefix)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> lufs (-80.0, -5.0);
    const double absoluteGate = lufsToPower (gating::absoluteGateLufs);
    std::vector<double> powers{ 0.0, 0.0, absoluteGate, 1.0e-3, 1.0e-2, 1.0e-3, 1.0e-4 }; // 1e-4 sits at 1e-3's gate
    for (int i = 0; i < 3000; ++i)
        powers.push_back (i % 7 == 0 ? powers[static_cast<size_t> (i % 5)] : lufsToPower (lufs (random)));

    const auto prefixes = gating::gatedMeanPowersOfPrefixes (powers);
    ASSERT_EQ (prefixes.size(), powers.size());
    for (size_t n = 1; n <= powers.size(); ++n)
    {
        const auto expected = gating::gatedMeanPower (static_cast<std::int64_t> (n), [&powers] (std::int64_t i)
                                                      { return powers[static_cast<size_t> (i)]; });
        ASSERT_EQ (prefixes[n - 1].has_value(), expected.has_value()) << n;
        if (expected)
        {
            ASSERT_NEAR (*prefixes[n - 1] / *expected, 1.0, 1.0e-12) << n;
        }
    }
}

class TimeSeries : public ::testing::Test
{
protected:
    // Silence first (no reading yet), a quiet passage, a loud one that
    // raises integrated loudness as it goes, and silence again.
    juce::File programmeFile (const juce::String& name)
    {
        const auto audio = ProgrammeBuilder (testRate, 2)
                               .silence (0.5)
                               .noise (2.0, -32.0, 11)
                               .sine (3.5, -14.0, 440.0)
                               .noise (1.0, -20.0, 12, false, 6000.0)
                               .silence (1.0)
                               .build();
        return writeAudioFile (folder.path(), name, audio, testRate, FileFormat::wav, true);
    }

    TemporaryFolder folder;
};

TEST_F (TimeSeries, CsvRowsAreTheEngineReadingsAtEachBlockClose)
{
    const auto file = programmeFile ("programme");
    const auto csv = folder.path().getChildFile ("series.csv");
    const auto outcome = runMeterBinary ({ "--block-size", "480", "--csv", pathOf (csv), pathOf (file) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_THAT (outcome.out, HasSubstr ("Integrated")); // the reports still go to standard output

    const auto rows = parseCsv (csv.loadFileAsString());
    const auto reference = engineReadings (readAudioFile (file));
    ASSERT_EQ (reference.size(), 80u);
    // 480 does not divide the file's read size: host blocks must still reach
    // the engine whole, or the true peaks would fall differently.
    expectRowsMatch (rows, reference, true);
    for (const auto& row : rows)
        EXPECT_EQ (row.file, juce::String (pathOf (file)));

    // The first rows are silent, and the last integrated reading is the report's.
    EXPECT_EQ (rows.front().momentary, -inf);
    EXPECT_EQ (rows.front().integrated, -inf);
    EXPECT_THAT (outcome.out,
                 HasSubstr ("Integrated        " + juce::String (rows.back().integrated, 1).toStdString()));
}

// The loudness readings sit on the 100 ms grid whatever the host's block size.
TEST_F (TimeSeries, NdjsonCarriesTheSameReadingsForAnyHostBlockSize)
{
    const auto file = programmeFile ("programme");
    const auto reference = engineReadings (readAudioFile (file));
    for (const auto* blockSize : { "512", "4096" })
    {
        SCOPED_TRACE (blockSize);
        const auto outcome = runMeterBinary ({ "--ndjson", "--block-size", blockSize, pathOf (file) });
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        EXPECT_THAT (outcome.out, Not (HasSubstr ("Integrated "))); // only the rows
        expectRowsMatch (parseNdjson (outcome.out), reference, false);
    }
}

// A host block that straddles two 100 ms blocks lends its true peak to both,
// so that no peak falls between rows.
TEST_F (TimeSeries, TruePeakBelongsToEveryBlockItsHostBlockOverlaps)
{
    // A 10 ms burst at 1.05 s lies in the host block of 4096 samples from
    // 1.024 s to 1.109 s, which overlaps the blocks ending at 1.1 and 1.2 s.
    const auto audio = ProgrammeBuilder (testRate, 2)
                           .sine (1.05, -30.0, 1000.0)
                           .sine (0.01, -3.0, 1000.0)
                           .sine (1.94, -30.0, 1000.0)
                           .build();
    const auto file = writeAudioFile (folder.path(), "burst", audio, testRate, FileFormat::wav, true);
    const auto outcome = runMeterBinary ({ "--csv", "-", "--block-size", "4096", pathOf (file) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    const auto rows = parseCsv (outcome.out);
    ASSERT_EQ (rows.size(), 30u);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.seconds);
        const auto step = juce::roundToInt (row.seconds * 10.0);
        if (step == 11 || step == 12)
        {
            EXPECT_NEAR (row.truePeak, -3.0, 0.3);
        }
        else if (step <= 10 || step >= 14)
        {
            EXPECT_NEAR (row.truePeak, -30.0, 0.3);
        }
    }
}

TEST_F (TimeSeries, SeveralFilesShareOneTableInReportOrder)
{
    const auto first = ProgrammeBuilder (testRate, 1).sine (0.35, -20.0).build(); // three closed blocks
    const auto second = ProgrammeBuilder (testRate, 2).sine (1.0, -26.0).build();
    const auto firstFile = writeAudioFile (folder.path(), "take 1, left", first, testRate, FileFormat::flac);
    const auto secondFile = writeAudioFile (folder.path(), "take2", second, testRate, FileFormat::aiff);

    const auto outcome = runMeterBinary ({ "--csv", "-", pathOf (firstFile), "missing.wav", pathOf (secondFile) });
    EXPECT_EQ (outcome.exitCode, 2); // the missing file
    EXPECT_EQ (outcome.err, "vorlund-meter: missing.wav: no such file\n");

    // The name with a comma is quoted, and the CSV alone is on standard output.
    const auto quotedFirst = "\"" + firstFile.getFullPathName() + "\",0.100,";
    EXPECT_THAT (outcome.out, HasSubstr (quotedFirst.toStdString()));
    const auto rows = parseCsv (outcome.out);
    ASSERT_EQ (rows.size(), 13u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const bool inFirst = i < 3;
        EXPECT_EQ (rows[i].file, juce::String (pathOf (inFirst ? firstFile : secondFile)));
        EXPECT_NEAR (rows[i].seconds, 0.1 * static_cast<double> (inFirst ? i + 1 : i - 2), 1.0e-9);
    }
    EXPECT_NEAR (rows[2].momentary, -20.0, 0.05); // a mono -20 dBFS sine reads -20 LUFS
    EXPECT_NEAR (rows.back().integrated, -26.0, 0.05);
}

// A CSV that cannot be begun fails at once, before any analysis, with the
// reason, and makes no folder.
TEST_F (TimeSeries, AnUnwritableCsvPathFailsBeforeAnyAnalysis)
{
    const auto in = [this] (const char* name) { return folder.path().getChildFile (name).getFullPathName(); };
    folder.path().getChildFile ("taken").replaceWithText ("a file, not a folder");
    const juce::String cases[][2] = {
        { in ("no-such-folder/series.csv"), "its folder " + in ("no-such-folder") + " does not exist" },
        { in ("taken/series.csv"), in ("taken") + " is not a folder" },
        { folder.path().getFullPathName(), "it is a folder" },
    };
    const auto programme = pathOf (programmeFile ("p"));
    for (const auto& [path, reason] : cases)
    {
        SCOPED_TRACE (path);
        const auto outcome = runMeterBinary ({ "--csv", path.toStdString(), programme });
        EXPECT_EQ (outcome.exitCode, 2);
        EXPECT_EQ (outcome.err, ("vorlund-meter: --csv: cannot write " + path + ": " + reason + "\n").toStdString());
        EXPECT_EQ (outcome.out, "");
    }
    EXPECT_FALSE (folder.path().getChildFile ("no-such-folder").exists());
}

// A table that cannot be written whole says why, as the system gave it, and
// leaves nothing under its name or beside it.
TEST_F (TimeSeries, ACsvThatCannotBeWrittenSaysWhyAndLeavesNothing)
{
    const auto programme = pathOf (programmeFile ("p"));
    const auto full = runMeterBinary ({ "--csv", "/dev/full", programme });
    EXPECT_EQ (full.exitCode, 2);
    EXPECT_EQ (full.err, "vorlund-meter: --csv: cannot write /dev/full: No space left on device\n");

    // A file-size limit stops it part way, as a full disk would.
    const auto csv = pathOf (folder.path().getChildFile ("series.csv"));
    const auto limited = runProcess ("/bin/sh", { "-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" --csv \"$1\" \"$2\"",
                                                  VORLUND_METER_BINARY, csv, programme });
    EXPECT_EQ (limited.exitCode, 2);
    EXPECT_EQ (limited.err, "vorlund-meter: --csv: cannot write " + csv + ": File too large\n");
    EXPECT_THAT (limited.out, HasSubstr ("Integrated"));
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // the programme
}

} // namespace
} // namespace vorlund::analyzer
