#pragma once

#include "LaneControls.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorlund
{

// Applies the lanes' mute and solo to the output in place, on left/right or on
// mid/side, with 10 ms linear gain ramps so that switching never clicks. When
// nothing is muted or soloed and no ramp runs, the block is left untouched,
// bit for bit, whatever the encoding.
class LaneRouter
{
public:
    static constexpr double rampSeconds = 0.01;

    // Both gains at the values the controls give, with no ramp running: hosts
    // prepare again on transport start, rate changes and offline bounces, and
    // a muted lane must stay silent through that.
    void prepare (double sampleRate, const LaneControls& controls) noexcept;

    // Updates the gain targets from the controls and routes channels 0 and 1
    // (any further channel is left alone). The first call after a prepare sets
    // the gains to its targets at once: some hosts deliver the session's
    // parameter values only with the first block, and the stream starts there,
    // so there is nothing to ramp from.
    void route (juce::AudioBuffer<float>& buffer, const LaneControls& controls) noexcept;

    const juce::SmoothedValue<float>& gain (int lane) const noexcept { return laneGain[lane == 0 ? 0 : 1]; }

    // Target gains for the controls, mute winning over solo.
    static void targetsFor (const LaneControls& controls, float (&targets)[2]) noexcept;

private:
    juce::SmoothedValue<float> laneGain[2];
    bool startsAtTargets = false;
};

} // namespace vorlund
