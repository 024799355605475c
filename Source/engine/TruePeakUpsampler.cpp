#include "TruePeakUpsampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace vorlund
{

std::vector<float> TruePeakUpsampler::designHalfBand (StageDesign design)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (
        design.normalisedTransitionWidth, design.stopbandAmplitudeDb);
    const auto* taps = coefficients->getRawCoefficients();
    return { taps, taps + coefficients->getFilterOrder() + 1 };
}

void TruePeakUpsampler::prepare (int numChannels)
{
    const auto firstTaps = designHalfBand (firstStage);
    const auto secondTaps = designHalfBand (secondStage);

    channels.resize (static_cast<std::size_t> (std::max (1, numChannels)));

    for (auto& channel : channels)
    {
        channel.first.prepare (firstTaps);
        channel.second.prepare (secondTaps);
    }

    doubled.assign (2 * pieceLength, 0.0f);
}

void TruePeakUpsampler::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.first.reset();
        channel.second.reset();
    }
}

void TruePeakUpsampler::process (int channel, const float* input, float* output, int numSamples) noexcept
{
    auto& stages = channels[static_cast<std::size_t> (channel)];

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = std::min (pieceLength, numSamples - start);
        stages.first.process (input + start, doubled.data(), length);
        stages.second.process (doubled.data(), output + factor * start, 2 * length);
    }
}

float TruePeakUpsampler::processToPeak (int channel, const float* input, int numSamples, float peak) noexcept
{
    auto& stages = channels[static_cast<std::size_t> (channel)];

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = std::min (pieceLength, numSamples - start);
        stages.first.process (input + start, doubled.data(), length);
        peak = stages.second.processToPeak (doubled.data(), 2 * length, peak);
    }

    return peak;
}

} // namespace vorlund
