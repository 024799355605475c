#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorlund::analyzer
{

// A 40 s stereo song sketch generated in memory, the same every time: a quiet
// pad intro, a verse with kick, bass and hats, a loud chorus mastered hot
// enough to cross -1 dBTP, and a fading outro. It gives a new user real
// numbers at once, with a loudness range and overs worth reading.
juce::AudioBuffer<float> makeDemoProgramme (double sampleRate);

inline constexpr double demoSampleRate = 48000.0;

} // namespace vorlund::analyzer
