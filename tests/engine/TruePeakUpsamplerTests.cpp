// The true-peak up-sampler against juce::dsp::Oversampling built with the same
// two equiripple half-band stages: the same signals in the same blocks give
// the same up-sampled samples and the same per-block true-peak readings.
#include "EngineHarness.h"
#include "TestSignals.h"

#include "engine/Levels.h"
#include "engine/TruePeakUpsampler.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vorlund::test
{
namespace
{

constexpr int signalLength = 10000; // more than two of the longest blocks
constexpr double signalSeconds = 0.3;

struct NamedSignal
{
    const char* name;
    std::function<Signal (double sampleRate, int numChannels)> make;
};

void PrintTo (const NamedSignal& signal, std::ostream* os) { *os << signal.name; }

// Two channels that differ, so a mix-up between them shows.
Signal twoSines (double sampleRate, double frequency, double amplitude)
{
    const auto left = sine (sampleRate, frequency, amplitude, M_PI / 4.0);
    const auto right = sine (sampleRate, frequency * 0.999, 0.8 * amplitude, 1.0);
    return [=] (int channel, std::int64_t i) { return channel == 0 ? left (0, i) : right (0, i); };
}

const NamedSignal signals[] = {
    { "noise", [] (double rate, int channels) { return whiteNoise (rate, signalSeconds, 0.7, 5, channels); } },
    { "sineNearQuarterRate", [] (double rate, int) { return twoSines (rate, rate / 4.0 - 150.0, 0.9); } },
    { "sineNearHalfRate", [] (double rate, int) { return twoSines (rate, rate / 2.0 - 1000.0, 0.9); } },
    { "clippedLoudMaster",
      [] (double rate, int channels) -> Signal
      {
          const auto programme = pinkNoise (rate, signalSeconds, 4.0, 11, channels);
          return [=] (int channel, std::int64_t i) { return std::clamp (programme (channel, i), -1.0f, 1.0f); };
      } },
    { "impulses",
      [] (double, int) -> Signal
      {
          return [] (int channel, std::int64_t i)
          { return (i + 13 * channel) % 997 == 0 ? ((i / 997) % 2 == 0 ? 1.0f : -1.0f) : 0.0f; };
      } },
    { "stepFromSilenceToFullScale",
      [] (double, int) -> Signal { return [] (int, std::int64_t i) { return i < 3001 ? 0.0f : 1.0f; }; } },
};

// The detector's former oversampler: juce::dsp::Oversampling with these stages.
std::unique_ptr<juce::dsp::Oversampling<float>> makeReference (int numChannels, int blockSize)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    auto reference = std::make_unique<Oversampling> (static_cast<size_t> (numChannels));
    reference->clearOversamplingStages();
    reference->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    reference->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.1f, -80.0f, 0.12f, -65.0f);
    reference->initProcessing (static_cast<size_t> (blockSize));
    reference->reset();
    return reference;
}

using UpsamplingCase = std::tuple<NamedSignal, int /* Hz */, int /* channels */, int /* block */>;

std::string caseName (const ::testing::TestParamInfo<UpsamplingCase>& info)
{
    const auto& [signal, rate, channels, block] = info.param;
    const auto rateName =
        std::to_string (rate / 1000) + "k" + (rate % 1000 != 0 ? std::to_string (rate % 1000 / 100) : "");
    return std::string (signal.name) + "_" + rateName + "Hz_" + (channels == 1 ? "mono" : "stereo") + "_block"
           + std::to_string (block);
}

class UpsamplerAgreement : public ::testing::TestWithParam<UpsamplingCase>
{
};

TEST_P (UpsamplerAgreement, SamplesAndBlockReadingsMatchJuceOversampling)
{
    const auto& [named, rate, channels, block] = GetParam();
    const auto signal = named.make (rate, channels);

    const auto reference = makeReference (channels, block);
    TruePeakUpsampler upsampler;
    upsampler.prepare (channels);
    MeterSnapshot meters;
    TruePeakDetector detector;
    detector.prepare (channels, block);
    detector.reset (meters);

    juce::AudioBuffer<float> input (channels, block);
    std::vector<float> ours (static_cast<std::size_t> (TruePeakUpsampler::factor * block));
    float worstSampleError = 0.0f, worstReadingError = 0.0f, loudestReference = 0.0f;
    int worstSampleBlockStart = -1, worstReadingBlockStart = -1;

    for (int start = 0; start < signalLength; start += block)
    {
        const auto length = std::min (block, signalLength - start);
        fillBlock (input, signal, start, length);

        const auto expected =
            reference->processSamplesUp (juce::dsp::AudioBlock<const float> (input).getSubBlock (0, (size_t) length));
        ASSERT_EQ (expected.getNumSamples(), static_cast<size_t> (TruePeakUpsampler::factor * length));
        float referencePeak = 0.0f;

        for (int channel = 0; channel < channels; ++channel)
        {
            upsampler.process (channel, input.getReadPointer (channel), ours.data(), length);

            for (int i = 0; i < TruePeakUpsampler::factor * length; ++i)
            {
                const auto wanted = expected.getSample (channel, i);
                const auto error = std::abs (ours[static_cast<std::size_t> (i)] - wanted);
                referencePeak = std::max (referencePeak, std::abs (wanted));

                if (!(error <= worstSampleError))
                {
                    worstSampleError = error;
                    worstSampleBlockStart = start;
                }
            }
        }

        const juce::AudioBuffer<float> piece (input.getArrayOfWritePointers(), channels, length);
        detector.measure (piece, meters);
        const auto readingError =
            std::abs (meters.truePeakDb.load() - static_cast<float> (amplitudeToDb (referencePeak)));

        if (!(readingError <= worstReadingError))
        {
            worstReadingError = readingError;
            worstReadingBlockStart = start;
        }

        loudestReference = std::max (loudestReference, referencePeak);
    }

    EXPECT_LE (worstSampleError, 1.0e-6f) << "in the block starting at sample " << worstSampleBlockStart;
    EXPECT_LE (worstReadingError, 0.001f) << "dB, in the block starting at sample " << worstReadingBlockStart;
    EXPECT_GT (loudestReference, 0.5f) << "the signal should reach the filters";
}

INSTANTIATE_TEST_SUITE_P (Signals, UpsamplerAgreement,
                          ::testing::Combine (::testing::ValuesIn (signals),
                                              ::testing::Values (44100, 48000, 96000, 192000), ::testing::Values (1, 2),
                                              ::testing::Values (1, 7, 64, 512, 4096)),
                          caseName);

} // namespace
} // namespace vorlund::test
