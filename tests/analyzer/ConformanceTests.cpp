// EBU Tech 3341 and Tech 3342 cases that can be generated, measured from files.
#include "TestSignals.h"

#include "measuring/FileAnalysis.h"
#include "measuring/ProgrammeAnalyser.h"
#include "reading/OpenAudioSource.h"

#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

class Conformance : public ::testing::Test
{
protected:
    AnalysisResult analyse (const juce::String& name, const ProgrammeBuilder& builder)
    {
        const auto file = writeAudioFile (folder.path(), name, builder.build(), testRate, FileFormat::wav);
        juce::String whyNot;
        auto source = openAudioSource (file.getFullPathName(), std::nullopt, nullptr, whyNot);
        EXPECT_NE (source, nullptr) << whyNot;
        if (source == nullptr)
            return {};
        auto outcome = analyseFile (*source, ProgrammeAnalyser::defaultHostBlockSize);
        EXPECT_TRUE (outcome.result.has_value()) << outcome.error;
        return outcome.result.value_or (AnalysisResult{});
    }

    // Reads a generated file back and feeds it in segments, checking the
    // maximum a live meter holds after each one.
    template <typename ReadMaximum>
    void expectSuccessiveMaxima (const juce::String& name, double segmentSeconds, ReadMaximum readMaximum)
    {
        ProgrammeBuilder builder (testRate, 2);
        for (int level = -38; level <= -19; ++level)
            builder.sine (segmentSeconds, level);
        const auto audio =
            readAudioFile (writeAudioFile (folder.path(), name, builder.build(), testRate, FileFormat::wav));
        ASSERT_EQ (audio.getNumSamples(), static_cast<int> (std::lround (20 * segmentSeconds * testRate)));

        ProgrammeAnalyser analyser (testRate, 2);
        const int segmentFrames = static_cast<int> (std::lround (segmentSeconds * testRate));
        for (int segment = 0; segment < 20; ++segment)
        {
            const float* channels[2] = { audio.getReadPointer (0, segment * segmentFrames),
                                         audio.getReadPointer (1, segment * segmentFrames) };
            analyser.process (channels, segmentFrames);
            EXPECT_NEAR (readMaximum (analyser), -38.0 + segment, 0.1) << "after segment " << segment + 1;
        }
    }

    TemporaryFolder folder;
};

TEST_F (Conformance, Tech3341Case11SuccessiveMaximumShortTerm)
{
    expectSuccessiveMaxima ("3341-11", 6.0, [] (const ProgrammeAnalyser& a) { return a.maxShortTermLufsSoFar(); });
}

TEST_F (Conformance, Tech3341Case14SuccessiveMaximumMomentary)
{
    expectSuccessiveMaxima ("3341-14", 0.8, [] (const ProgrammeAnalyser& a) { return a.maxMomentaryLufsSoFar(); });
}

// A tone as long as the window, shifted against the 100 ms block grid by a
// different amount in each of 20 files: only a finer hop finds the window
// that holds all of it.
TEST_F (Conformance, Tech3341Case10MaximumShortTermOfShiftedTones)
{
    for (int k = 0; k < 20; ++k)
    {
        ProgrammeBuilder builder (testRate, 2);
        builder.silence (1.0 + 0.15 * k).sine (3.0, -23.0).silence (1.0);
        EXPECT_NEAR (analyse ("3341-10-" + juce::String (k), builder).maxShortTermLufs, -23.0, 0.1) << "file " << k + 1;
    }
}

TEST_F (Conformance, Tech3341Case13MaximumMomentaryOfShiftedTones)
{
    for (int k = 0; k < 20; ++k)
    {
        ProgrammeBuilder builder (testRate, 2);
        builder.silence (0.5 + 0.02 * k).sine (0.4, -23.0).silence (0.5);
        EXPECT_NEAR (analyse ("3341-13-" + juce::String (k), builder).maxMomentaryLufs, -23.0, 0.1) << "file " << k + 1;
    }
}

struct Tech3342Case
{
    const char* name;
    std::vector<double> segmentLevels; // dBFS, 20 s each
    double expectedLu;
};

class Tech3342 : public Conformance, public ::testing::WithParamInterface<Tech3342Case>
{
};

TEST_P (Tech3342, LoudnessRange)
{
    const auto& c = GetParam();
    ProgrammeBuilder builder (testRate, 2);
    for (double level : c.segmentLevels)
        builder.sine (20.0, level);
    EXPECT_NEAR (analyse (c.name, builder).loudnessRangeLu, c.expectedLu, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Cases, Tech3342,
                          ::testing::Values (Tech3342Case{ "Case1", { -20.0, -30.0 }, 10.0 },
                                             Tech3342Case{ "Case2", { -20.0, -15.0 }, 5.0 },
                                             Tech3342Case{ "Case3", { -40.0, -20.0 }, 20.0 },
                                             Tech3342Case{ "Case4", { -50.0, -35.0, -20.0, -35.0, -50.0 }, 15.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct TruePeakCase
{
    const char* name;
    double frequencyOverRate;
    double amplitude;
    double phaseDegrees;
    double expectedDbtp;
};

class Tech3341TruePeak : public Conformance, public ::testing::WithParamInterface<TruePeakCase>
{
};

// Cases 15 to 19: +0.2 / -0.4 dB. Written as 32-bit float, since case 19
// lies above full scale and nothing on the way from the file may clamp it.
// The steady sine fades in and out over 20 ms: switched on or off mid-cycle,
// it would click with energy up to Nyquist, which rings in the oversampler's
// steep filters (the analyzer lets them ring out after the last sample).
TEST_P (Tech3341TruePeak, MaximumTruePeak)
{
    const auto& c = GetParam();
    auto audio = ProgrammeBuilder (testRate, 2)
                     .sine (3.0, 20.0 * std::log10 (c.amplitude), c.frequencyOverRate * testRate, c.phaseDegrees)
                     .build();
    const int fade = static_cast<int> (0.02 * testRate);
    audio.applyGainRamp (0, fade, 0.0f, 1.0f);
    audio.applyGainRamp (audio.getNumSamples() - fade, fade, 1.0f, 0.0f);
    const auto file = writeAudioFile (folder.path(), c.name, audio, testRate, FileFormat::wav, true);
    juce::String whyNot;
    auto source = openAudioSource (file.getFullPathName(), std::nullopt, nullptr, whyNot);
    ASSERT_NE (source, nullptr) << whyNot;
    const auto truePeak = analyseFile (*source, ProgrammeAnalyser::defaultHostBlockSize).result->maxTruePeakDbtp;
    EXPECT_LE (truePeak, c.expectedDbtp + 0.2);
    EXPECT_GE (truePeak, c.expectedDbtp - 0.4);
}

INSTANTIATE_TEST_SUITE_P (Cases, Tech3341TruePeak,
                          ::testing::Values (TruePeakCase{ "Case15", 0.25, 0.5, 0.0, -6.0 },
                                             TruePeakCase{ "Case16", 0.25, 0.5, 45.0, -6.0 },
                                             TruePeakCase{ "Case17", 1.0 / 6.0, 0.5, 60.0, -6.0 },
                                             TruePeakCase{ "Case18", 0.125, 0.5, 67.5, -6.0 },
                                             TruePeakCase{ "Case19", 0.25, 1.41, 45.0, 3.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace vorlund::analyzer
