/*
 * Synthesises a two-channel test signal one sample at a time. Position and burst level carry over
 * between calls, so consecutive blocks join without a jump. The block needs at least two channels.
 */
#include "MovingProgramme.h"

#include <cmath>

namespace vorlund::bench
{

MovingProgramme::MovingProgramme (double rate) : sampleRate (rate) {}

void MovingProgramme::fill (juce::AudioBuffer<float>& block)
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < block.getNumSamples(); ++i, ++position)
    {
        const auto t = static_cast<double> (position) / sampleRate;
        // The two sines move the level between -27 and -9 dB, since -18 can shift by 6 + 3 either
        // way.
        const auto levelDb = -18.0 + 6.0 * std::sin (twoPi * 0.31 * t) + 3.0 * std::sin (twoPi * 2.3 * t);
        const auto gain = std::pow (10.0, levelDb / 20.0);
        const auto drift = 0.6 * std::sin (twoPi * 0.13 * t);

        // Now and then a short burst, about twice a second.
        if (transient < 1.0e-3f && chance (random) < 2.0f / static_cast<float> (sampleRate))
            transient = 1.0f;
        // Falling from 1 to the 0.001 threshold takes about 13,800 samples, 0.29 s at 48 kHz, and
        // no new burst starts meanwhile.
        transient *= 0.9995f;

        const auto tone = std::sin (twoPi * 220.0 * t);
        const auto left = gain * (0.8 * tone + 0.25 * noise (random)) + 0.5 * transient * noise (random);
        const auto right = gain * (0.7 * std::sin (twoPi * 220.0 * t + 1.2 + drift) + 0.3 * noise (random));
        block.setSample (0, i, static_cast<float> (left));
        block.setSample (1, i, static_cast<float> (right));
    }
}

} // namespace vorlund::bench
