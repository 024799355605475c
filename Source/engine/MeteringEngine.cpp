#include "MeteringEngine.h"

#include "Levels.h"

#include <algorithm>

namespace vorlund
{

MeteringEngine::MeteringEngine (MeterSnapshot& snapshot) noexcept : meters (snapshot) {}

void MeteringEngine::prepare (double newSampleRate, int maximumBlockSize, int numInputChannels,
                              const LaneControls& controls)
{
    sampleRate = newSampleRate;
    levelCoefficients = LevelCoefficients::forSampleRate (sampleRate);
    kWeighting.design (sampleRate);
    loudness.prepare (sampleRate, meters);
    truePeak.prepare (numInputChannels, maximumBlockSize);
    resetMeters();
    router.prepare (sampleRate, controls);
}

void MeteringEngine::resetMeters() noexcept
{
    LevelState{}.store (meters);
    kState.fill (0.0);
    loudness.reset (meters);
    truePeak.reset (meters);
}

void MeteringEngine::process (juce::AudioBuffer<float>& buffer, const LaneControls& controls) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples > 0 && numChannels > 0)
    {
        measureSamples (buffer.getReadPointer (0), buffer.getReadPointer (numChannels >= 2 ? 1 : 0), numSamples);
        truePeak.measure (buffer, meters);
    }

    router.route (buffer, controls);
}

void MeteringEngine::measureSamples (const float* left, const float* right, int numSamples) noexcept
{
    const auto coefficients = levelCoefficients;
    const auto weighting = kWeighting;
    auto levels = LevelState::load (meters);
    auto state = kState;

    auto* const observer = loudness.getObserver();

    for (int done = 0; done < numSamples;)
    {
        // Up to the end of the host block, of the open 100 ms block or of a run.
        const auto length = std::min ({ numSamples - done, loudness.samplesLeftInBlock(), framePowerRun });
        auto sum = loudness.runningSum();

        for (int i = 0; i < length; ++i)
        {
            const double l = isFiniteSample (left[done + i]) ? left[done + i] : 0.0f;
            const double r = isFiniteSample (right[done + i]) ? right[done + i] : 0.0f;
            advanceLevels (coefficients, levels, l, r);
            const auto power = weighting.weightedSquares (state, l, r);
            framePowers[static_cast<std::size_t> (i)] = power;
            sum += power;
        }

        if (observer != nullptr)
            observer->framePowersMeasured (framePowers.data(), length);

        loudness.advance (sum, length, meters);
        done += length;
    }

    kState = state;
    levels.store (meters);
}

} // namespace vorlund
