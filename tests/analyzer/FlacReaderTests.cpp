// FLAC files, made with ffmpeg, read by libFLAC in the built vorlund-meter:
// an intact file measures as ffmpeg's decode of it, to the last digit, and a
// file that does not decode cleanly from its first byte to its last is never
// reported as measured, nor tagged.
#include "FfmpegFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::StartsWith;

constexpr double flacSeconds = 6.0;

// Noise and a sine over -1 dBTP: every figure has something to measure, and
// the frames are too full for libFLAC to find a stray sync code in them.
juce::AudioBuffer<float> flacProgramme (int channels)
{
    return ProgrammeBuilder (testRate, channels)
        .noise (flacSeconds / 3.0, -24.0, 3)
        .sine (flacSeconds / 3.0, -0.5, 5000.0)
        .noise (flacSeconds / 3.0, -14.0, 4, false, 8000.0)
        .build();
}

juce::File flacFile (const juce::File& folder, const juce::String& name, int channels, const char* sampleFormat)
{
    return encodeWithFfmpeg (folder, name, flacProgramme (channels), testRate,
                             { "-c:a", "flac", "-sample_fmt", sampleFormat });
}

// ---------------------------------------------------------------- intact

struct IntactFlacCase
{
    const char* name;
    int channels;
    const char* sampleFormat; // s16, or s32 for 24-bit samples
    int blockSize;            // 1000 divides no FLAC frame
};

void PrintTo (const IntactFlacCase& c, std::ostream* os) { *os << c.name; }

const IntactFlacCase intactFlacCases[] = {
    { "Stereo16Bit", 2, "s16", 512 },
    { "Mono24Bit", 1, "s32", 1000 },
    { "Surround51At24Bit", 6, "s32", 480 },
};

class IntactFlac : public ::testing::TestWithParam<IntactFlacCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (IntactFlac, MeasuresExactlyWhatFfmpegDecodes)
{
    const auto& c = GetParam();
    const auto file = flacFile (folder.path(), "song.flac", c.channels, c.sampleFormat);
    const auto [decoded, report, reference] = measureBesideReferenceDecode (file, c.blockSize);
    EXPECT_EQ (measuredFigures (report), measuredFigures (reference));
    EXPECT_EQ (report["format"].toString(), "FLAC");
    EXPECT_FALSE (report.hasProperty ("stream"));
    EXPECT_FALSE (report.hasProperty ("notes"));
    EXPECT_EQ (static_cast<int> (report["frames"]), flacProgramme (c.channels).getNumSamples());
}

INSTANTIATE_TEST_SUITE_P (Flac, IntactFlac, ::testing::ValuesIn (intactFlacCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// ---------------------------------------------------------------- damaged

// STREAMINFO follows the marker and its block header; its MD5 signature
// closes it.
constexpr size_t streamInfoMd5Offset = 4 + 4 + 18;

struct FlacDamageCase
{
    const char* name;
    std::function<void (juce::MemoryBlock&)> damage;
    std::string reason;
    bool saysWhenInTheMiddle; // the reason ends with the time of the damage
};

void PrintTo (const FlacDamageCase& c, std::ostream* os) { *os << c.name; }

unsigned char* flacBytes (juce::MemoryBlock& bytes) { return static_cast<unsigned char*> (bytes.getData()); }

const FlacDamageCase flacDamageCases[] = {
    { "RandomBytesInTheMiddle",
      [] (juce::MemoryBlock& bytes)
      {
          // As dd if=/dev/urandom bs=1 seek=<middle> count=2048 conv=notrunc.
          std::mt19937 random (11);
          for (auto i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 2048; ++i)
              flacBytes (bytes)[i] = static_cast<unsigned char> (random());
      },
      "damaged: its FLAC audio does not decode after ", true },
    { "OneByteFlippedInTheMiddle", [] (juce::MemoryBlock& bytes) { flacBytes (bytes)[bytes.getSize() / 2] ^= 0x5a; },
      "damaged: its FLAC audio does not decode after ", true },
    { "AudioUnlikeItsMd5Signature",
      [] (juce::MemoryBlock& bytes) { flacBytes (bytes)[streamInfoMd5Offset + 3] ^= 0x01; },
      "damaged: the audio does not match the MD5 signature in its header", false },
    { "CutOffAt60Percent", [] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() * 6 / 10); },
      "truncated: its header announces 288000 samples (6.000 s) but the audio data ends early", false },
};

class DamagedFlac : public ::testing::TestWithParam<FlacDamageCase>
{
protected:
    TemporaryFolder folder;
};

// One line, exit status 2, no report, and no tags written into it.
TEST_P (DamagedFlac, OneLineNoReportAndNoTags)
{
    const auto& c = GetParam();
    const auto file = flacFile (folder.path(), "damaged.flac", 2, "s16");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    c.damage (bytes);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto outcome = runMeterBinary ({ "--tag", "replaygain", pathOf (file) });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.out, "");
    const auto prefix = "vorlund-meter: " + pathOf (file) + ": ";
    if (c.saysWhenInTheMiddle)
    {
        ASSERT_THAT (outcome.err, StartsWith (prefix + c.reason));
        const auto seconds = juce::String (outcome.err.substr (prefix.size() + c.reason.size())).getDoubleValue();
        EXPECT_GT (seconds, flacSeconds * 0.3) << outcome.err;
        EXPECT_LT (seconds, flacSeconds * 0.7) << outcome.err;
        EXPECT_EQ (std::count (outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    else
    {
        EXPECT_EQ (outcome.err, prefix + c.reason + "\n");
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == bytes) << "the file was written into";
}

INSTANTIATE_TEST_SUITE_P (Flac, DamagedFlac, ::testing::ValuesIn (flacDamageCases),
                          [] (const auto& row) { return std::string (row.param.name); });

// An all-zero MD5 signature means the encoder computed none: nothing to
// check, and nothing to say.
TEST (FlacWithoutMd5, MeasuresAsWithIt)
{
    TemporaryFolder folder;
    const auto file = flacFile (folder.path(), "signed.flac", 2, "s16");
    const auto unsigned_ = folder.path().getChildFile ("unsigned.flac");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    std::fill_n (flacBytes (bytes) + streamInfoMd5Offset, 16, 0);
    ASSERT_TRUE (unsigned_.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto [signedFile, report, reference] = measureBeside (unsigned_, file);
    ASSERT_FALSE (::testing::Test::HasFailure()); // a run that failed leaves nothing to compare
    EXPECT_EQ (measuredFigures (report), measuredFigures (reference));
    EXPECT_FALSE (report.hasProperty ("notes"));
}

// ---------------------------------------------------------------- read by FFmpeg

// Where FFmpeg reads the FLAC stream instead of libFLAC (standard input, FLAC
// in Ogg or Matroska), its signature is checked too: an intact stream of
// either depth measures as the file does, one unlike its signature is damaged.
struct FfmpegFlacCase
{
    const char* name;
    const char* sampleFormat;
    const char* container; // "-" for standard input, else the extension the file is copied into
    bool signatureSpoilt;
};

void PrintTo (const FfmpegFlacCase& c, std::ostream* os) { *os << c.name; }

const FfmpegFlacCase ffmpegFlacCases[] = {
    { "StandardInput16Bit", "s16", "-", false },
    { "StandardInput24Bit", "s32", "-", false },
    { "StandardInput16BitSpoilt", "s16", "-", true },
    { "StandardInput24BitSpoilt", "s32", "-", true },
    { "Ogg24Bit", "s32", ".oga", false },
    { "Ogg16BitSpoilt", "s16", ".oga", true },
    { "Matroska16Bit", "s16", ".mka", false },
    { "Matroska24BitSpoilt", "s32", ".mka", true },
};

class FfmpegFlac : public ::testing::TestWithParam<FfmpegFlacCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (FfmpegFlac, SignatureCheckedAsLibFlacChecksIt)
{
    const auto& c = GetParam();
    const auto file = flacFile (folder.path(), "source.flac", 2, c.sampleFormat);
    const auto expected = runMeterBinary ({ "--json", pathOf (file) });
    ASSERT_EQ (expected.exitCode, 0) << expected.err;
    if (c.signatureSpoilt)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        flacBytes (bytes)[streamInfoMd5Offset + 5] ^= 0x10;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto standardInput = std::string (c.container) == "-";
    auto read = file;
    if (!standardInput)
    {
        read = folder.path().getChildFile (juce::String ("copied") + c.container);
        ASSERT_TRUE (runFfmpeg ({ "-i", pathOf (file), "-c", "copy", pathOf (read) }));
    }
    const auto measured = standardInput ? runMeterBinaryReadingPipe ({ "--json", "-" }, file)
                                        : runMeterBinary ({ "--json", pathOf (read) });
    if (c.signatureSpoilt)
    {
        EXPECT_EQ (measured.exitCode, 2) << measured.out;
        EXPECT_EQ (measured.err, "vorlund-meter: " + (standardInput ? std::string ("-") : pathOf (read))
                                     + ": damaged: the audio does not match the MD5 signature in its header\n");
        return;
    }
    ASSERT_EQ (measured.exitCode, 0) << measured.err;
    EXPECT_EQ (measuredFigures (firstFileReport (measured.out)), measuredFigures (firstFileReport (expected.out)));
}

INSTANTIATE_TEST_SUITE_P (Flac, FfmpegFlac, ::testing::ValuesIn (ffmpegFlacCases),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
} // namespace vorlund::analyzer
