#include "LaneRouter.h"

#include <utility>

namespace vorlund
{

void LaneRouter::prepare (double sampleRate, const LaneControls& controls) noexcept
{
    float targets[2];
    targetsFor (controls, targets);

    for (int lane = 0; lane < 2; ++lane)
    {
        laneGain[lane].reset (sampleRate, rampSeconds);
        laneGain[lane].setCurrentAndTargetValue (targets[lane]);
    }

    startsAtTargets = true;
}

void LaneRouter::targetsFor (const LaneControls& controls, float (&targets)[2]) noexcept
{
    const auto anySolo = controls.solo[0] || controls.solo[1];

    for (int lane = 0; lane < 2; ++lane)
    {
        const auto audible = controls.solo[lane] || !anySolo;
        targets[lane] = !controls.mute[lane] && audible ? 1.0f : 0.0f;
    }

    // Mono: both output channels follow lane 0; lane 1's own solo still
    // counted above, so soloing lane 1 alone silences both.
    if (controls.encoding == Encoding::mono)
        targets[1] = targets[0];
}

void LaneRouter::route (juce::AudioBuffer<float>& buffer, const LaneControls& controls) noexcept
{
    float targets[2];
    targetsFor (controls, targets);

    if (std::exchange (startsAtTargets, false))
    {
        laneGain[0].setCurrentAndTargetValue (targets[0]);
        laneGain[1].setCurrentAndTargetValue (targets[1]);
    }
    else
    {
        laneGain[0].setTargetValue (targets[0]);
        laneGain[1].setTargetValue (targets[1]);
    }

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 2)
        laneGain[1].setCurrentAndTargetValue (targets[1]);

    const auto anySwitchOn = controls.mute[0] || controls.mute[1] || controls.solo[0] || controls.solo[1];

    if (!anySwitchOn && !laneGain[0].isSmoothing() && !laneGain[1].isSmoothing())
        return;

    if (numChannels < 1 || numSamples < 1)
        return;

    if (controls.encoding == Encoding::midSide && numChannels >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto g0 = laneGain[0].getNextValue();
            const auto g1 = laneGain[1].getNextValue();
            const auto mid = (left[i] + right[i]) * 0.5f * g0;
            const auto side = (left[i] - right[i]) * 0.5f * g1;
            left[i] = mid + side;
            right[i] = mid - side;
        }

        return;
    }

    laneGain[0].applyGain (buffer.getWritePointer (0), numSamples);

    if (numChannels > 1)
        laneGain[1].applyGain (buffer.getWritePointer (1), numSamples);
}

} // namespace vorlund
