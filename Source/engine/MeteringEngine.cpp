#include "MeteringEngine.h"

#include <span>

namespace vorlund
{

MeteringEngine::MeteringEngine (MeterSnapshot& snapshot) noexcept : meters (snapshot) {}

void MeteringEngine::prepare (double newSampleRate, int maximumBlockSize, int numInputChannels,
                              const LaneControls& controls)
{
    sampleRate = newSampleRate;
    levelCoefficients = LevelCoefficients::forSampleRate (sampleRate);
    constexpr double bothLanes[] = { 1.0, 1.0 };
    constexpr double dualMono[] = { 2.0 };
    const auto weights =
        numInputChannels >= 2 ? std::span<const double> (bothLanes) : std::span<const double> (dualMono);
    core.prepare (sampleRate, weights, maximumBlockSize, meters);
    resetMeters();
    router.prepare (sampleRate, controls);
}

void MeteringEngine::resetMeters() noexcept
{
    LevelState{}.store (meters);
    core.reset (meters);
}

void MeteringEngine::process (juce::AudioBuffer<float>& buffer, const LaneControls& controls) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples > 0 && numChannels > 0)
    {
        const float* const lanes[] = { buffer.getReadPointer (0), buffer.getReadPointer (numChannels >= 2 ? 1 : 0) };
        // The levels in the core's loudness pass over the same samples.
        LaneLevelsPass levels{ lanes[0], lanes[1], levelCoefficients, LevelState::load (meters) };
        core.measure (lanes, numSamples, meters, &levels);
    }

    router.route (buffer, controls);
}

} // namespace vorlund
