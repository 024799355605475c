// The analyzer's readings of generated files against libebur128's readings of
// the very samples the files hold.
#include "ReferenceMeter.h"
#include "TestSignals.h"

#include "measuring/FileAnalysis.h"
#include "measuring/ProgrammeAnalyser.h"
#include "reading/OpenAudioSource.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

struct AgreementCase
{
    const char* name;
    double sampleRate;
    int channels;
    FileFormat format;
    bool bandLimited; // true peak is compared only then: oversamplers differ near Nyquist
    std::function<void (ProgrammeBuilder&)> compose;
};

void PrintTo (const AgreementCase& c, std::ostream* os) { *os << c.name; }

const AgreementCase agreementCases[] = {
    { "SineStereo48k", 48000.0, 2, FileFormat::wav, true, [] (ProgrammeBuilder& b) { b.sine (20.0, -20.0, 997.0); } },
    { "SineMono44k", 44100.0, 1, FileFormat::flac, true, [] (ProgrammeBuilder& b) { b.sine (12.0, -18.0, 1000.0); } },
    { "NoiseStereo48k", 48000.0, 2, FileFormat::aiff, false, [] (ProgrammeBuilder& b) { b.noise (15.0, -25.0, 11); } },
    { "NoiseMono44k", 44100.0, 1, FileFormat::wav, false, [] (ProgrammeBuilder& b) { b.noise (10.0, -30.0, 12); } },
    { "LevelStepsStereo44k", 44100.0, 2, FileFormat::flac, false,
      [] (ProgrammeBuilder& b)
      { b.sine (8.0, -30.0, 500.0).sine (8.0, -20.0, 1000.0).sine (8.0, -12.0, 2000.0).noise (8.0, -26.0, 13); } },
    { "LevelStepsMono48k", 48000.0, 1, FileFormat::aiff, true,
      [] (ProgrammeBuilder& b)
      { b.noise (6.0, -40.0, 14, false, 8000.0).noise (6.0, -22.0, 15, false, 8000.0).sine (6.0, -35.0, 300.0); } },
    { "SilenceGapsStereo48k", 48000.0, 2, FileFormat::wav, false,
      [] (ProgrammeBuilder& b)
      { b.sine (5.0, -20.0, 1000.0).silence (4.0).noise (6.0, -24.0, 16).silence (2.0).sine (5.0, -28.0, 3000.0); } },
    { "SilenceGapsMono44k", 44100.0, 1, FileFormat::flac, true,
      [] (ProgrammeBuilder& b) {
          b.silence (1.5).noise (4.0, -18.0, 17, false, 10000.0).silence (6.0).noise (4.0, -21.0, 18, false, 10000.0);
      } },
    { "WideStereo48k", 48000.0, 2, FileFormat::aiff, true,
      [] (ProgrammeBuilder& b) { b.wideSine (10.0, -12.0, -24.0, 440.0).noise (5.0, -20.0, 19, false, 6000.0); } },
    { "BandLimitedNoiseStereo44k", 44100.0, 2, FileFormat::wav, true,
      [] (ProgrammeBuilder& b) { b.noise (10.0, -14.0, 20, false, 8000.0); } },
    { "InterSamplePeaksStereo48k", 48000.0, 2, FileFormat::wav, true,
      [] (ProgrammeBuilder& b) { b.sine (6.0, -3.0, 12000.0, 45.0).sine (6.0, -6.0, 7919.0, 30.0); } },
    // Other rates: the fine hop and the block grid follow the rate.
    { "StepsStereo96k", 96000.0, 2, FileFormat::flac, true,
      [] (ProgrammeBuilder& b) { b.sine (5.0, -26.0, 440.0).noise (5.0, -18.0, 21, false, 12000.0); } },
    { "StepsMono22k", 22050.0, 1, FileFormat::wav, true,
      [] (ProgrammeBuilder& b) { b.noise (5.0, -24.0, 22, false, 5000.0).silence (2.0).sine (5.0, -16.0, 200.0); } },
};

class LibEbur128Agreement : public ::testing::TestWithParam<AgreementCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (LibEbur128Agreement, ReadingsMatchOnTheSameSamples)
{
    const auto& c = GetParam();
    ProgrammeBuilder builder (c.sampleRate, c.channels);
    c.compose (builder);
    const auto file = writeAudioFile (folder.path(), c.name, builder.build(), c.sampleRate, c.format);
    ASSERT_TRUE (file.existsAsFile());

    juce::String whyNot;
    auto source = openAudioSource (file.getFullPathName(), std::nullopt, nullptr, whyNot);
    ASSERT_NE (source, nullptr) << whyNot;
    const auto outcome = analyseFile (*source, ProgrammeAnalyser::defaultHostBlockSize);
    ASSERT_TRUE (outcome.result.has_value()) << outcome.error;
    const auto& ours = *outcome.result;

    const auto reference = measureWithLibebur128 (readAudioFile (file), c.sampleRate, ours.fineHopSamples);

    EXPECT_NEAR (ours.integratedLufs, reference.integratedLufs, 0.01);
    EXPECT_NEAR (ours.maxMomentaryLufs, reference.maxMomentaryLufs, 0.01);
    EXPECT_NEAR (ours.maxShortTermLufs, reference.maxShortTermLufs, 0.01);
    EXPECT_NEAR (ours.maxMomentaryOnBlocksLufs, reference.maxMomentaryOnBlocksLufs, 0.01);
    EXPECT_NEAR (ours.maxShortTermOnBlocksLufs, reference.maxShortTermOnBlocksLufs, 0.01);
    EXPECT_NEAR (ours.loudnessRangeLu, reference.loudnessRangeLu, 0.2);
    if (c.bandLimited)
    {
        EXPECT_NEAR (ours.maxTruePeakDbtp, reference.truePeakDbtp, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P (GeneratedFiles, LibEbur128Agreement, ::testing::ValuesIn (agreementCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace vorlund::analyzer
