#include "TruePeakDetector.h"

#include "Levels.h"

#include <algorithm>
#include <limits>

namespace vorlund
{

void TruePeakDetector::prepare (int numChannels, int maximumBlockSize)
{
    using Oversampling = juce::dsp::Oversampling<float>;

    preparedChannels = std::max (1, numChannels);
    preparedBlockSize = std::max (1, maximumBlockSize);

    auto next = std::make_unique<Oversampling> (static_cast<size_t> (preparedChannels));
    // The plain constructor starts with a pass-through stage; only the two
    // half-band stages belong to the chain.
    next->clearOversamplingStages();
    next->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    next->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.1f, -80.0f, 0.12f, -65.0f);
    next->initProcessing (static_cast<size_t> (preparedBlockSize));
    next->reset();
    oversampler = std::move (next);

    finiteCopy.setSize (preparedChannels, preparedBlockSize, false, true, false);
}

void TruePeakDetector::reset (MeterSnapshot& meters) noexcept
{
    meters.truePeakHoldDb.store (MeterSnapshot::emptyHoldDb, std::memory_order_relaxed);
    meters.overCount.store (0);
    meters.overActive.store (false, std::memory_order_relaxed);

    if (oversampler != nullptr)
        oversampler->reset();
}

void TruePeakDetector::measure (const juce::AudioBuffer<float>& buffer, MeterSnapshot& meters) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (oversampler == nullptr)
    {
        // Unprepared: fall back to the sample peak, and leave hold and overs alone.
        meters.truePeakDb.store (std::max (meters.peakDb (0), meters.peakDb (1)), relaxed);
        return;
    }

    const auto numChannels = std::min (buffer.getNumChannels(), preparedChannels);
    const auto peak = oversampledPeak (buffer, numChannels);
    const auto truePeakDb = static_cast<float> (amplitudeToDb (peak));
    meters.truePeakDb.store (truePeakDb, relaxed);

    if (truePeakDb > meters.truePeakHoldDb.load (relaxed))
        meters.truePeakHoldDb.store (truePeakDb, relaxed);

    const auto over = isOver (truePeakDb);

    if (over && !meters.overActive.load (relaxed))
        meters.overCount.fetch_add (1);

    meters.overActive.store (over, relaxed);
}

float TruePeakDetector::oversampledPeak (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    float peak = 0.0f;

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* in = buffer.getReadPointer (channel, start);
            auto* out = finiteCopy.getWritePointer (channel);

            for (int i = 0; i < length; ++i)
                out[i] = isFiniteSample (in[i]) ? in[i] : 0.0f;
        }

        const auto piece = juce::dsp::AudioBlock<const float> (finiteCopy)
                               .getSubsetChannelBlock (0, static_cast<size_t> (numChannels))
                               .getSubBlock (0, static_cast<size_t> (length));
        const auto up = oversampler->processSamplesUp (piece);

        for (size_t channel = 0; channel < static_cast<size_t> (numChannels) && channel < up.getNumChannels();
             ++channel)
        {
            const auto* samples = up.getChannelPointer (channel);

            // A NaN compares false and is skipped.
            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                const auto magnitude = std::abs (samples[i]);
                peak = magnitude > peak ? magnitude : peak;
            }
        }
    }

    // Finite input near the float limit can overflow in the filters.
    return std::min (peak, std::numeric_limits<float>::max());
}

} // namespace vorlund
