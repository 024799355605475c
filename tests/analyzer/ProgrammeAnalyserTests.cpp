// How the analyzer feeds the engine and what it makes of the readings.
#include "TestSignals.h"

#include "measuring/FileAnalysis.h"
#include "measuring/ProgrammeAnalyser.h"
#include "reading/DemoProgramme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

TEST (ProgrammeAnalyser, LoudnessDoesNotDependOnTheHostBlockSize)
{
    const auto programme = ProgrammeBuilder (testRate, 2).noise (6.0, -30.0, 1).sine (6.0, -18.0, 440.0).build();
    const auto reference = analyseBuffer (programme, testRate, 512);
    for (int blockSize : { 16, 100, 1000, 4096, 8192 })
    {
        SCOPED_TRACE (blockSize);
        const auto result = analyseBuffer (programme, testRate, blockSize);
        EXPECT_NEAR (result.integratedLufs, reference.integratedLufs, 1.0e-4);
        EXPECT_NEAR (result.maxMomentaryLufs, reference.maxMomentaryLufs, 1.0e-4);
        EXPECT_NEAR (result.maxShortTermLufs, reference.maxShortTermLufs, 1.0e-4);
        EXPECT_NEAR (result.maxMomentaryOnBlocksLufs, reference.maxMomentaryOnBlocksLufs, 1.0e-4);
        EXPECT_NEAR (result.loudnessRangeLu, reference.loudnessRangeLu, 1.0e-4);
        EXPECT_NEAR (result.maxTruePeakDbtp, reference.maxTruePeakDbtp, 0.05);
    }
}

// Readers hand out audio in pieces of their own size: a file's stretches, a
// codec's frames. The engine must still get the host blocks asked for, or
// the per-block true peaks and the overs fall differently.
TEST (ProgrammeAnalyser, HostBlocksStayWholeHoweverTheAudioArrives)
{
    const auto programme =
        ProgrammeBuilder (testRate, 2).noise (1.5, -20.0, 3).sine (1.0, -0.2, 9000.0).noise (1.5, -6.0, 4).build();
    for (const int blockSize : { 480, 1000 })
    {
        const auto whole = analyseBuffer (programme, testRate, blockSize, true);
        ASSERT_GT (whole.overCount, 0);
        for (const int piece : { 1024, 1152, 32768 }) // AAC and MP3 frames, a file's stretch
        {
            SCOPED_TRACE ("block size " + std::to_string (blockSize) + ", pieces of " + std::to_string (piece));
            ProgrammeAnalyser analyser (testRate, 2, blockSize, true);
            for (int start = 0; start < programme.getNumSamples(); start += piece)
            {
                const float* channels[] = { programme.getReadPointer (0, start), programme.getReadPointer (1, start) };
                analyser.process (channels, std::min (piece, programme.getNumSamples() - start));
            }
            EXPECT_EQ (analyser.finish(), whole);
        }
    }
}

TEST (ProgrammeAnalyser, IntegratedIsTheEngineReadingWithinTheHour)
{
    for (const auto& programme :
         { ProgrammeBuilder (testRate, 2).noise (5.0, -30.0, 5).sine (7.0, -12.0, 300.0).build(),
           ProgrammeBuilder (testRate, 1).sine (4.0, -40.0).silence (3.0).sine (4.0, -20.0).build() })
    {
        const auto result = analyseBuffer (programme, testRate, 512);
        EXPECT_NEAR (result.integratedLufs, result.engineIntegratedLufs, 1.0e-4);
    }
}

// The engine keeps one hour of gating blocks for the live meter; a file
// report must cover the whole file.
TEST (ProgrammeAnalyser, AProgrammeLongerThanAnHourIsMeasuredWhole)
{
    constexpr double lowRate = 8000.0; // keeps 65 minutes quick
    const auto levelOf = [] (double dbfs)
    { return analyseBuffer (ProgrammeBuilder (lowRate, 1).sine (10.0, dbfs).build(), lowRate, 512).integratedLufs; };
    const double quiet = levelOf (-30.0);
    const double loud = levelOf (-10.0);

    ProgrammeAnalyser analyser (lowRate, 1);
    const auto tenSecondsAt = [] (double dbfs) { return ProgrammeBuilder (lowRate, 1).sine (10.0, dbfs).build(); };
    const auto quietPart = tenSecondsAt (-30.0);
    const auto loudPart = tenSecondsAt (-10.0);
    for (int i = 0; i < 360; ++i) // 60 minutes
        analyser.process (quietPart.getArrayOfReadPointers(), quietPart.getNumSamples());
    for (int i = 0; i < 30; ++i) // 5 minutes
        analyser.process (loudPart.getArrayOfReadPointers(), loudPart.getNumSamples());
    const auto result = analyser.finish();

    // Both passages pass the relative gate, so the whole file is their
    // duration-weighted power mean.
    const auto power = [] (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); };
    const double whole = -0.691 + 10.0 * std::log10 ((3600.0 * power (quiet) + 300.0 * power (loud)) / 3900.0);
    EXPECT_NEAR (result.integratedLufs, whole, 0.02);
    EXPECT_NEAR (result.engineIntegratedLufs, quiet, 0.02); // the live meter's first hour
}

// The fine hop includes every window of the engine's grid, so its maxima can
// only be higher or equal.
TEST (ProgrammeAnalyser, FineMaximaAreNeverBelowTheBlockGrid)
{
    const auto programme =
        ProgrammeBuilder (testRate, 2).noise (2.0, -40.0, 2).sine (0.35, -20.0).noise (5.0, -35.0, 3).build();
    const auto result = analyseBuffer (programme, testRate, 512);
    EXPECT_GE (result.maxMomentaryLufs, result.maxMomentaryOnBlocksLufs - 1.0e-6);
    EXPECT_GE (result.maxShortTermLufs, result.maxShortTermOnBlocksLufs - 1.0e-6);
}

// The oversampler lags the input, so the analyzer must let it ring out after
// the last frame or a peak at the very end would be lost.
TEST (ProgrammeAnalyser, APeakInTheLastSampleReachesTheTruePeak)
{
    auto programme = ProgrammeBuilder (testRate, 2).silence (1.0).build();
    programme.setSample (0, programme.getNumSamples() - 1, 0.9f);
    const auto result = analyseBuffer (programme, testRate, 512);
    EXPECT_NEAR (result.maxTruePeakDbtp, 20.0 * std::log10 (0.9), 0.5);
}

TEST (ProgrammeAnalyser, MonoIsMeasuredAsBothLanes)
{
    const auto mono = ProgrammeBuilder (testRate, 1).sine (5.0, -20.0, 997.0).build();
    const auto stereo = ProgrammeBuilder (testRate, 2).sine (5.0, -20.0, 997.0).build();
    const auto monoResult = analyseBuffer (mono, testRate, 512);
    const auto stereoResult = analyseBuffer (stereo, testRate, 512);
    EXPECT_NEAR (monoResult.integratedLufs, -20.0, 0.05);
    EXPECT_NEAR (monoResult.integratedLufs, stereoResult.integratedLufs, 1.0e-4);
    EXPECT_NEAR (monoResult.maxShortTermLufs, stereoResult.maxShortTermLufs, 1.0e-4);
    EXPECT_EQ (monoResult.numChannels, 1);
    EXPECT_DOUBLE_EQ (monoResult.correlation, 1.0);
}

TEST (ProgrammeAnalyser, ShorterThanAWindowReportsWhatThereIs)
{
    const auto result = analyseBuffer (ProgrammeBuilder (testRate, 2).sine (2.0, -20.0, 997.0).build(), testRate, 512);
    EXPECT_NEAR (result.maxMomentaryLufs, -20.0, 0.05);
    EXPECT_NEAR (result.maxShortTermLufs, -20.0, 0.05); // 2 s, no complete 3 s window
    EXPECT_DOUBLE_EQ (result.loudnessRangeLu, 0.0);

    const auto tiny = analyseBuffer (ProgrammeBuilder (testRate, 2).sine (0.05, -20.0, 997.0).build(), testRate, 512);
    EXPECT_TRUE (std::isinf (tiny.integratedLufs) && tiny.integratedLufs < 0); // no 100 ms block closed
    EXPECT_GT (tiny.samplePeakDb[0], -20.1);
}

TEST (ProgrammeAnalyser, SilenceReadsMinusInfinityEverywhere)
{
    const auto result = analyseBuffer (ProgrammeBuilder (testRate, 2).silence (5.0).build(), testRate, 512);
    for (double value : { result.integratedLufs, result.maxMomentaryLufs, result.maxShortTermLufs,
                          result.maxTruePeakDbtp, result.samplePeakDb[0], result.rmsDb[1] })
        EXPECT_TRUE (std::isinf (value) && value < 0) << value;
    EXPECT_EQ (result.overCount, 0);
    EXPECT_DOUBLE_EQ (result.correlation, 0.0);
}

// A float file may hold NaN or infinity; like the engine, every figure
// treats them as silence instead of reporting nonsense.
TEST (ProgrammeAnalyser, NonFiniteSamplesCountAsSilence)
{
    auto programme = ProgrammeBuilder (testRate, 2).sine (5.0, -20.0, 997.0).build();
    const auto clean = analyseBuffer (programme, testRate, 512);
    programme.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    programme.setSample (1, 2000, std::numeric_limits<float>::infinity());
    const auto dirty = analyseBuffer (programme, testRate, 512);
    for (const auto& [name, a, b] : std::vector<std::tuple<const char*, double, double>>{
             { "integrated", clean.integratedLufs, dirty.integratedLufs },
             { "max momentary", clean.maxMomentaryLufs, dirty.maxMomentaryLufs },
             { "max short-term", clean.maxShortTermLufs, dirty.maxShortTermLufs },
             { "sample peak", clean.samplePeakDb[1], dirty.samplePeakDb[1] },
             { "rms", clean.rmsDb[0], dirty.rmsDb[0] },
             { "correlation", clean.correlation, dirty.correlation } })
        EXPECT_NEAR (a, b, 0.01) << name;
    // The zeroed samples are dents in the sine, which the oversampler rings on.
    EXPECT_LT (dirty.maxTruePeakDbtp, -15.0);
}

struct ChannelCase
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
    double peakLeft, peakRight, rmsLeft, rmsRight, correlation;
};

void PrintTo (const ChannelCase& c, std::ostream* os) { *os << c.name; }

class WholeProgrammeFigures : public ::testing::TestWithParam<ChannelCase>
{
};

TEST_P (WholeProgrammeFigures, PeakRmsAndCorrelation)
{
    const auto& c = GetParam();
    const auto result = analyseBuffer (c.make(), testRate, 512);
    EXPECT_NEAR (result.samplePeakDb[0], c.peakLeft, 0.01);
    EXPECT_NEAR (result.rmsDb[0], c.rmsLeft, 0.01);
    if (std::isfinite (c.peakRight))
    {
        EXPECT_NEAR (result.samplePeakDb[1], c.peakRight, 0.01);
        EXPECT_NEAR (result.rmsDb[1], c.rmsRight, 0.01);
    }
    else
    {
        EXPECT_TRUE (std::isinf (result.samplePeakDb[1]) && std::isinf (result.rmsDb[1]));
    }
    EXPECT_NEAR (result.correlation, c.correlation, 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    Signals, WholeProgrammeFigures,
    ::testing::Values (
        ChannelCase{ "FullScaleSine", [] { return ProgrammeBuilder (testRate, 2).sine (2.0, 0.0, 1000.0).build(); },
                     0.0, 0.0, -3.01, -3.01, 1.0 },
        ChannelCase{ "Opposite",
                     [] { return ProgrammeBuilder (testRate, 2).wideSine (2.0, -6.0, -12.0, 1000.0).build(); }, -6.0,
                     -12.0, -9.01, -15.01, -1.0 },
        ChannelCase{ "LeftOnly",
                     []
                     {
                         auto audio = ProgrammeBuilder (testRate, 2).sine (2.0, -10.0, 1000.0).build();
                         audio.clear (1, 0, audio.getNumSamples());
                         return audio;
                     },
                     -10.0, minusInf, -13.01, minusInf, 0.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DemoProgramme, GivesNumbersWorthReading)
{
    const auto programme = makeDemoProgramme (demoSampleRate);
    EXPECT_EQ (programme.getNumChannels(), 2);
    const auto result = analyseBuffer (programme, demoSampleRate, 512);
    EXPECT_GT (result.integratedLufs, -20.0);
    EXPECT_LT (result.integratedLufs, -8.0);
    EXPECT_GT (result.loudnessRangeLu, 3.0); // a quiet intro and a loud chorus
    EXPECT_GT (result.maxTruePeakDbtp, -1.0);
    EXPECT_GT (result.overCount, 0);
    EXPECT_LT (result.samplePeakDb[0], 0.0);
    EXPECT_GT (result.correlation, 0.2);
    EXPECT_LT (result.correlation, 0.99);

    // The same every time.
    const auto again = analyseBuffer (makeDemoProgramme (demoSampleRate), demoSampleRate, 512);
    EXPECT_DOUBLE_EQ (again.integratedLufs, result.integratedLufs);
}

} // namespace
} // namespace vorlund::analyzer
