// The MD5 signature of a FLAC stream, checked by the analyzer itself rather
// than by libFLAC so that the hashing can move to whichever thread has time:
// the deferred hash gives the MD5 of exactly the bytes handed to it, however
// they are split and whichever thread hashes them, and the samples are
// packed as libFLAC's own encoder signs them, at every sample size FLAC has,
// from libFLAC's decoder and from FFmpeg's.
#include "TestSignals.h"
#include "measuring/FileAnalysis.h"
#include "reading/DeferredMd5.h"
#include "reading/OpenAudioSource.h"

#include <FLAC/stream_encoder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

extern "C"
{
#include <libavutil/md5.h>
}

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

// ---------------------------------------------------------------- the deferred hash

struct DeferredHashCase
{
    const char* name;
    std::size_t chunkBytes;
    std::size_t mostWaiting;
    bool helperThread; // another thread hashes whatever waits, all the while
};

void PrintTo (const DeferredHashCase& c, std::ostream* os) { *os << c.name; }

const DeferredHashCase deferredHashCases[] = {
    { "OneThreadHashesAsItGoes", 1 << 16, 0, false }, { "OneThreadChunksWaiting", 1 << 16, 32, false },
    { "HelperTakesTinyChunks", 7, 3, true },          { "HelperTakesUsualChunks", 1 << 16, 32, true },
    { "PiecesLargerThanAChunk", 100, 1, true },
};

class DeferredHash : public ::testing::TestWithParam<DeferredHashCase>
{
};

TEST_P (DeferredHash, GivesTheMd5OfEveryByteInOrder)
{
    const auto& c = GetParam();
    std::mt19937 random (17);
    std::vector<std::uint8_t> everything;

    DeferredMd5 hash (c.chunkBytes, c.mostWaiting);
    ASSERT_TRUE (hash.usable());
    std::atomic<bool> adding{ true };
    std::thread helper;
    if (c.helperThread)
        helper = std::thread (
            [&]
            {
                while (adding.load())
                    hash.hashOneWaiting();
            });

    for (int piece = 0; piece < 3000; ++piece)
    {
        // Empty pieces, pieces of a few bytes, and now and then one of several chunks.
        const auto size = piece % 97 == 0 ? 3 * c.chunkBytes + 5 : static_cast<std::size_t> (random() % 300);
        auto* room = hash.room (size);
        for (std::size_t i = 0; i < size + DeferredMd5::slack; ++i)
            room[i] = static_cast<std::uint8_t> (random()); // the slack is writable, and not hashed
        everything.insert (everything.end(), room, room + size);
        hash.added (size);
    }
    const auto digest = hash.finish();
    adding = false;
    if (helper.joinable())
        helper.join();

    std::array<std::uint8_t, 16> expected{};
    av_md5_sum (expected.data(), everything.data(), everything.size());
    EXPECT_EQ (digest, expected);
}

INSTANTIATE_TEST_SUITE_P (Md5, DeferredHash, ::testing::ValuesIn (deferredHashCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (DeferredHashOfNothing, IsTheMd5OfNoBytes)
{
    DeferredMd5 hash;
    const std::array<std::uint8_t, 16> empty{ 0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                              0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e };
    EXPECT_FALSE (hash.hashOneWaiting());
    EXPECT_EQ (hash.finish(), empty);
}

// ---------------------------------------------------------------- against libFLAC's encoder

constexpr int signatureOffset = 8 + 18; // the marker, STREAMINFO's block header, then its fields

// Noise over the whole range of the sample size, its extremes included, made
// into a FLAC file by libFLAC, which signs it as it encodes.
bool encodeWithLibFlac (const juce::File& file, int channels, int bits, int frames)
{
    std::vector<std::vector<FLAC__int32>> samples (static_cast<size_t> (channels));
    std::mt19937 random (static_cast<unsigned> (bits * 31 + channels));
    const auto top = static_cast<std::int64_t> ((std::uint64_t{ 1 } << (bits - 1)) - 1);
    std::uniform_int_distribution<std::int64_t> anywhere (-top - 1, top);
    for (auto& channel : samples)
    {
        channel.resize (static_cast<size_t> (frames));
        for (auto& sample : channel)
            sample = static_cast<FLAC__int32> (anywhere (random));
        channel[1] = static_cast<FLAC__int32> (top);
        channel[2] = static_cast<FLAC__int32> (-top - 1);
    }

    auto* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr)
        return false;
    FLAC__stream_encoder_set_channels (encoder, static_cast<unsigned> (channels));
    FLAC__stream_encoder_set_bits_per_sample (encoder, static_cast<unsigned> (bits));
    FLAC__stream_encoder_set_sample_rate (encoder, static_cast<unsigned> (testRate));
    FLAC__stream_encoder_set_compression_level (encoder, 0);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, static_cast<FLAC__uint64> (frames));
    std::vector<const FLAC__int32*> pointers;
    for (const auto& channel : samples)
        pointers.push_back (channel.data());
    const auto done = FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr)
                          == FLAC__STREAM_ENCODER_INIT_STATUS_OK
                      && FLAC__stream_encoder_process (encoder, pointers.data(), static_cast<unsigned> (frames))
                      && FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);
    return done;
}

// The outcome of measuring the file in each reading mode, and read by FFmpeg
// as from standard input (Debian's FFmpeg decodes FLAC of up to 24 bits),
// which must all agree.
juce::String measuringOutcome (const juce::File& file, int bits)
{
    juce::String outcomes[3];
    const StretchReader::Mode modes[] = { StretchReader::Mode::onDemand, StretchReader::Mode::readAhead,
                                          StretchReader::Mode::readAhead };
    const auto readings = bits <= 24 ? 3 : 2;
    for (int m = 0; m < readings; ++m)
    {
        juce::String whyNot;
        std::ifstream piped (file.getFullPathName().toStdString(), std::ios::binary);
        auto source = m < 2 ? openAudioSource (file.getFullPathName(), std::nullopt, nullptr, whyNot)
                            : openAudioSource (standardInputName, std::nullopt, &piped, whyNot);
        if (source == nullptr)
            return "not opened: " + whyNot;
        const auto outcome = analyseFile (*source, 512, {}, modes[m]);
        outcomes[m] = outcome.result.has_value() ? juce::String ("measured") : outcome.error;
    }
    EXPECT_EQ (outcomes[0], outcomes[1]) << "the reading modes disagree";
    if (readings == 3)
    {
        EXPECT_EQ (outcomes[0], outcomes[2]) << "libFLAC and FFmpeg disagree";
    }
    return outcomes[1];
}

struct SampleSizeCase
{
    int bits;
    int channels;
};

void PrintTo (const SampleSizeCase& c, std::ostream* os) { *os << c.bits << "Bit" << c.channels << "Channels"; }

class FlacSampleSize : public ::testing::TestWithParam<SampleSizeCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (FlacSampleSize, SignedAsLibFlacSignsIt)
{
    const auto& c = GetParam();
    const auto file = folder.path().getChildFile ("signed.flac");
    // Several of libFLAC's frames, and a part of one.
    ASSERT_TRUE (encodeWithLibFlac (file, c.channels, c.bits, 3 * 4096 + 1234));
    EXPECT_EQ (measuringOutcome (file, c.bits), "measured");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    static_cast<std::uint8_t*> (bytes.getData())[signatureOffset + 9] ^= 0x01;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (measuringOutcome (file, c.bits), "damaged: the audio does not match the MD5 signature in its header");
}

INSTANTIATE_TEST_SUITE_P (Flac, FlacSampleSize,
                          ::testing::Values (SampleSizeCase{ 8, 1 }, SampleSizeCase{ 8, 2 }, SampleSizeCase{ 12, 2 },
                                             SampleSizeCase{ 16, 3 }, SampleSizeCase{ 20, 2 }, SampleSizeCase{ 24, 6 },
                                             SampleSizeCase{ 32, 2 }, SampleSizeCase{ 32, 1 }),
                          [] (const auto& row) {
                              return std::to_string (row.param.bits) + "Bit" + std::to_string (row.param.channels)
                                     + "Channels";
                          });

} // namespace
} // namespace vorlund::analyzer
