#include "MeteringEngine.h"

namespace vorlund
{

MeteringEngine::MeteringEngine (MeterSnapshot& snapshot) noexcept : meters (snapshot) {}

void MeteringEngine::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    meters.resetPeakHold();
}

void MeteringEngine::process (juce::AudioBuffer<float>&, const LaneControls&) noexcept {}

} // namespace vorlund
