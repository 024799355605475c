// Reading a file ahead on a thread of its own, and analysing several files at
// once, give exactly the readings, messages and order of one thread doing one
// file after another.
#include "TestSignals.h"

#include "MeterApp.h"
#include "measuring/FileAnalysis.h"
#include "reading/OpenAudioSource.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace vorlund::analyzer::testing
{
namespace
{

using namespace vorlund::test;

struct ReadingCase
{
    const char* name;
    FileFormat format;
    int channels;
    double seconds;
    bool cutAfterOpening; // the file loses its second half while it is analysed
};

void PrintTo (const ReadingCase& c, std::ostream* os) { *os << c.name; }

struct Analysis
{
    FileAnalysisOutcome outcome;
    std::vector<double> progress;
};

class ReadAhead : public ::testing::TestWithParam<ReadingCase>
{
protected:
    Analysis analyse (StretchReader::Mode reading)
    {
        const auto& c = GetParam();
        // Noise, then a loud sine: several stretches and a part of one.
        const auto audio = ProgrammeBuilder (testRate, c.channels)
                               .noise (c.seconds / 2, -20.0, 4)
                               .sine (c.seconds / 2, -3.0, 997.0)
                               .build();
        const auto file = writeAudioFile (folder.path(), c.name, audio, testRate, c.format);

        juce::String whyNot;
        auto source = openAudioSource (file.getFullPathName(), std::nullopt, nullptr, whyNot);
        EXPECT_NE (source, nullptr) << whyNot;
        if (source == nullptr)
            return {};

        // In place, so that the open file sees it.
        if (c.cutAfterOpening)
        {
            EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), file.getSize() / 2), 0);
        }

        Analysis analysis;
        analysis.outcome = analyseFile (
            *source, 512,
            [&analysis] (const ReadProgress& read) { analysis.progress.push_back (read.fraction.value_or (-1.0)); },
            reading);
        return analysis;
    }

    TemporaryFolder folder;
};

TEST_P (ReadAhead, GivesTheOutcomeOfReadingOnTheMeasuringThread)
{
    const auto alone = analyse (StretchReader::Mode::onDemand);
    const auto ahead = analyse (StretchReader::Mode::readAhead);

    ASSERT_EQ (alone.outcome.result.has_value(), !GetParam().cutAfterOpening) << alone.outcome.error;
    EXPECT_EQ (ahead.outcome.result, alone.outcome.result);
    EXPECT_EQ (ahead.outcome.error, alone.outcome.error);
    EXPECT_EQ (ahead.progress, alone.progress);

    if (alone.outcome.result.has_value())
    {
        EXPECT_EQ (alone.progress.back(), 1.0);
        EXPECT_GT (alone.outcome.result->maxTruePeakDbtp, -3.5);
    }
}

INSTANTIATE_TEST_SUITE_P (Files, ReadAhead,
                          ::testing::Values (ReadingCase{ "StereoWav", FileFormat::wav, 2, 2.5, false },
                                             ReadingCase{ "MonoAiff", FileFormat::aiff, 1, 2.5, false },
                                             ReadingCase{ "StereoFlac", FileFormat::flac, 2, 2.5, false },
                                             ReadingCase{ "ShorterThanAStretch", FileFormat::wav, 2, 0.3, false },
                                             ReadingCase{ "WavCutWhileAnalysed", FileFormat::wav, 2, 2.5, true },
                                             ReadingCase{ "AiffCutWhileAnalysed", FileFormat::aiff, 1, 2.5, true }),
                          [] (const auto& row) { return std::string (row.param.name); });

struct MeterRun
{
    int exitCode;
    std::string out;
    std::string err;
};

MeterRun runInProcess (const std::vector<std::string>& arguments, int workers)
{
    std::ostringstream out, err;
    const auto exitCode = runMeter (arguments, { out, err, false }, workers);
    return { exitCode, out.str(), err.str() };
}

class SeveralFiles : public ::testing::Test
{
protected:
    SeveralFiles()
    {
        const auto add = [this] (const char* name, const juce::AudioBuffer<float>& audio, FileFormat format) {
            files.push_back (
                writeAudioFile (folder.path(), name, audio, testRate, format).getFullPathName().toStdString());
        };

        // Different lengths, so that they finish out of order.
        add ("long", ProgrammeBuilder (testRate, 2).noise (6.0, -18.0, 1).build(), FileFormat::wav);
        add ("mono", ProgrammeBuilder (testRate, 1).sine (1.0, -20.0, 440.0).build(), FileFormat::flac);
        files.push_back (folder.path().getChildFile ("missing.wav").getFullPathName().toStdString());
        add ("medium", ProgrammeBuilder (testRate, 2).wideSine (3.0, -6.0, -12.0, 200.0).build(), FileFormat::aiff);
        add ("short", ProgrammeBuilder (testRate, 2).noise (0.2, -30.0, 2).build(), FileFormat::wav);
    }

    TemporaryFolder folder;
    std::vector<std::string> files;
};

TEST_F (SeveralFiles, ReportedInArgumentOrderWithTheReadingsOfEachFileAlone)
{
    std::vector<std::string> arguments{ "--demo" };
    arguments.insert (arguments.end(), files.begin(), files.end());
    const auto together = runInProcess (arguments, 3);

    MeterRun oneByOne{ 0, {}, {} };
    const auto demo = runInProcess ({ "--demo" }, 1);
    oneByOne.out = demo.out;

    for (const auto& file : files)
    {
        const auto alone = runInProcess ({ file }, 1);
        oneByOne.out += alone.out.empty() ? "" : "\n" + alone.out;
        oneByOne.err += alone.err;
        oneByOne.exitCode = std::max (oneByOne.exitCode, alone.exitCode);
    }

    EXPECT_EQ (together.exitCode, 2); // the missing file
    EXPECT_EQ (together.exitCode, oneByOne.exitCode);
    // Together, a summary table of them all follows the reports.
    const auto summary = together.out.find ("\nSummary, ");
    ASSERT_NE (summary, std::string::npos);
    EXPECT_EQ (together.out.substr (0, summary), oneByOne.out);
    EXPECT_EQ (together.err, oneByOne.err);
}

TEST_F (SeveralFiles, JsonIsTheSameWhateverTheNumberOfWorkers)
{
    std::vector<std::string> arguments{ "--json" };
    arguments.insert (arguments.end(), files.begin(), files.end());
    const auto oneWorker = runInProcess (arguments, 1);

    for (const int workers : { 2, 5 })
    {
        const auto several = runInProcess (arguments, workers);
        EXPECT_EQ (several.out, oneWorker.out) << workers << " workers";
        EXPECT_EQ (several.err, oneWorker.err) << workers << " workers";
        EXPECT_EQ (several.exitCode, oneWorker.exitCode) << workers << " workers";
    }
}

} // namespace
} // namespace vorlund::analyzer::testing
