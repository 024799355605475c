#include "ParamNames.h"
#include "SignalGenerators.h"

#include "reporting/Durations.h"
#include "reporting/LoudnessPlot.h"
#include "reporting/Report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace vorlund::analyzer
{
namespace
{

using ::testing::HasSubstr;
using vorlund::test::minusInf;

AnalysisResult stereoResult()
{
    AnalysisResult r;
    r.sampleRate = 44100.0;
    r.numChannels = 2;
    r.numFrames = 44100 * 125 + 22050; // 2:05.500
    r.integratedLufs = -14.04;
    r.maxMomentaryLufs = -9.96;
    r.maxShortTermLufs = -11.25;
    r.loudnessRangeLu = 6.31;
    r.maxTruePeakDbtp = 0.44;
    r.overCount = 1;
    r.samplePeakDb = { -0.31, -1.02 };
    r.rmsDb = { -17.5, -18.04 };
    r.correlation = 0.824;
    return r;
}

TEST (TextReport, EveryReadingOnItsOwnLine)
{
    const auto text = formatTextReport ({ "mix.flac", "FLAC", stereoResult(), {}, {}, {} }, { -14.0, 1.0 });
    EXPECT_EQ (text, "mix.flac\n"
                     "  Format            FLAC, 44100 Hz, stereo, 0:02:05.500\n"
                     "  Integrated        -14.0 LUFS\n"
                     "  Max momentary     -10.0 LUFS\n"
                     "  Max short-term    -11.3 LUFS\n"
                     "  Loudness range    6.3 LU\n"
                     "  Max true peak     +0.4 dBTP, 1 over above -1 dBTP\n"
                     "  Sample peak       -0.3 dBFS L, -1.0 dBFS R\n"
                     "  RMS               -17.5 dBFS L, -18.0 dBFS R\n"
                     "  Correlation       +0.82\n"
                     "  Target -14 LUFS   0.0 LU, within +-1.0 LU\n");
}

TEST (TextReport, MonoSilenceAndHours)
{
    AnalysisResult r;
    r.sampleRate = 48000.0;
    r.numChannels = 1;
    r.numFrames = 48000LL * 3723;
    r.integratedLufs = r.maxMomentaryLufs = r.maxShortTermLufs = r.maxTruePeakDbtp = minusInf;
    r.samplePeakDb = { minusInf, minusInf };
    r.rmsDb = { minusInf, minusInf };
    const auto text = formatTextReport ({ "room tone.wav", "WAV", r, {}, {}, {} }, { -23.0, 1.0 }).toStdString();
    EXPECT_THAT (text, HasSubstr ("WAV, 48000 Hz, mono (dual mono), 1:02:03.000\n"));
    EXPECT_THAT (text, HasSubstr ("Integrated        -inf LUFS\n"));
    EXPECT_THAT (text, HasSubstr ("Max true peak     -inf dBTP, no overs above -1 dBTP\n"));
    EXPECT_THAT (text, HasSubstr ("Sample peak       -inf dBFS\n"));
    EXPECT_THAT (text, HasSubstr ("Target -23 LUFS   -inf LU, missed (tolerance +-1.0 LU)\n"));
}

// Durations read as a clock, hours always shown; rounded once, so that a
// carry reaches the minutes and hours.
TEST (Durations, ReadHoursMinutesAndSeconds)
{
    const struct
    {
        double seconds;
        int decimals;
        const char* text;
    } cases[] = { { 0.0, 3, "0:00:00.000" },     { 0.5, 3, "0:00:00.500" },   { 40.0, 3, "0:00:40.000" },
                  { 59.9996, 3, "0:01:00.000" }, { 125.5, 3, "0:02:05.500" }, { 3723.0, 1, "1:02:03.0" },
                  { 3599.96, 1, "1:00:00.0" },   { 36000.25, 0, "10:00:00" }, { 7.25, 2, "0:00:07.25" } };
    for (const auto& c : cases)
        EXPECT_EQ (formatClock (c.seconds, c.decimals), c.text) << c.seconds;
}

// The graph's heading gives the duration as the text report does.
TEST (LoudnessPlotHeading, DurationReadsAsAClock)
{
    AnalysisResult r;
    r.sampleRate = 48000.0;
    r.numChannels = 2;
    r.numFrames = 48000LL * 3723 + 4800;
    EXPECT_EQ (describeProgramme ({ "film.wav", "WAV" }, r), "WAV, 48000 Hz, stereo, 1:02:03.1");
}

struct VerdictCase
{
    double integrated, target, tolerance;
    bool met;
};

class TargetJudgement : public ::testing::TestWithParam<VerdictCase>
{
};

TEST_P (TargetJudgement, WithinToleranceEitherSide)
{
    AnalysisResult r;
    r.integratedLufs = GetParam().integrated;
    const auto verdict = judgeTarget (r, { GetParam().target, GetParam().tolerance });
    EXPECT_EQ (verdict.met, GetParam().met);
    if (std::isfinite (GetParam().integrated))
    {
        EXPECT_DOUBLE_EQ (verdict.deviationLu, GetParam().integrated - GetParam().target);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TargetJudgement,
    ::testing::Values (VerdictCase{ -23.0, -23.0, 1.0, true }, VerdictCase{ -22.0, -23.0, 1.0, true },
                       VerdictCase{ -24.0, -23.0, 1.0, true }, VerdictCase{ -21.9, -23.0, 1.0, false },
                       VerdictCase{ -24.1, -23.0, 1.0, false }, VerdictCase{ -14.2, -14.0, 0.0, false },
                       VerdictCase{ minusInf, -23.0, 20.0, false }),
    [] (const auto& row)
    {
        const auto& c = row.param;
        return test::numberName (c.integrated) + "_target_" + test::numberName (c.target) + "_tolerance_"
               + test::numberName (c.tolerance);
    });

TEST (JsonReport, ParsesAndUsesNullForSilence)
{
    auto silent = stereoResult();
    silent.integratedLufs = minusInf;
    silent.rmsDb = { minusInf, -40.0 };
    const std::vector<ReportEntry> entries{ { "a \"quoted\"\\name.wav", "WAV", stereoResult(), {}, {}, {} },
                                            { "b.wav", "WAV", silent, {}, {}, {} },
                                            { "c.aiff", {}, std::nullopt, "no such file", {}, {} } };
    const auto json = formatJsonReport (entries, { -23.0, 1.0 });
    const auto document = juce::JSON::parse (json);
    ASSERT_TRUE (document.isObject()) << json;
    const auto& files = *document["files"].getArray();
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0]["file"].toString(), "a \"quoted\"\\name.wav");
    EXPECT_DOUBLE_EQ (static_cast<double> (files[0]["integratedLufs"]), -14.04);
    EXPECT_DOUBLE_EQ (static_cast<double> (files[0]["durationSeconds"]), 125.5);
    EXPECT_EQ (static_cast<int> (files[0]["overCount"]), 1);
    EXPECT_TRUE (files[1]["integratedLufs"].isVoid());
    EXPECT_TRUE (files[1]["targetDeviationLu"].isVoid());
    EXPECT_TRUE ((*files[1]["rmsDbfs"].getArray())[0].isVoid());
    EXPECT_DOUBLE_EQ (static_cast<double> ((*files[1]["rmsDbfs"].getArray())[1]), -40.0);
    EXPECT_FALSE (static_cast<bool> (files[2]["analysed"]));
    EXPECT_EQ (files[2]["error"].toString(), "no such file");
    EXPECT_THAT (json.toStdString(), HasSubstr ("\"integratedLufs\": null"));
}

// Remarks on how a file was read: a line each under the stream, in the
// report's two columns, and a list in the JSON that is left out when empty.
TEST (ReadingNotes, ALineEachInTheTextAndAListInTheJson)
{
    ReportEntry noted{ "live.wav", "WAV", stereoResult(), {}, {}, {} };
    noted.stream = SourceStream{ 0, 0, 1, "pcm_s16le", {}, "stereo" };
    noted.notes = { "its header gave no size for its audio data", "a \"second\" remark" };
    const auto text = formatTextReport (noted, { -14.0, 1.0 }).toStdString();
    EXPECT_THAT (text, HasSubstr ("  Stream            0:a:0 of 1 (#0:0), pcm_s16le, stereo\n"
                                  "  Note              its header gave no size for its audio data\n"
                                  "  Note              a \"second\" remark\n"
                                  "  Integrated        -14.0 LUFS\n"));

    const std::vector<ReportEntry> entries{ noted, { "plain.wav", "WAV", stereoResult(), {}, {}, {} } };
    const auto json = formatJsonReport (entries, { -23.0, 1.0 });
    const auto document = juce::JSON::parse (json);
    ASSERT_TRUE (document.isObject()) << json;
    const auto& files = *document["files"].getArray();
    ASSERT_EQ (files.size(), 2);
    ASSERT_TRUE (files[0]["notes"].isArray()) << json;
    const auto& notes = *files[0]["notes"].getArray();
    ASSERT_EQ (notes.size(), 2);
    EXPECT_EQ (notes[0].toString(), "its header gave no size for its audio data");
    EXPECT_EQ (notes[1].toString(), "a \"second\" remark");
    EXPECT_FALSE (files[1].hasProperty ("notes"));
}

TEST (NumberFormat, NeverMinusZero)
{
    EXPECT_EQ (formatNumber (-0.04, 1, true), "0.0");
    EXPECT_EQ (formatNumber (0.05, 1, true), "+0.1");
    EXPECT_EQ (formatNumber (-23.04, 1, false), "-23.0");
    EXPECT_EQ (formatTargetLufs (-23.0), "-23");
    EXPECT_EQ (formatTargetLufs (-16.5), "-16.5");
}

} // namespace
} // namespace vorlund::analyzer
