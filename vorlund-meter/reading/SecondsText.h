#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vorlund::analyzer
{

// A time in the reading's messages: "12.345 s".
inline juce::String secondsText (double seconds) { return juce::String (seconds, 3) + " s"; }

inline juce::String secondsText (std::int64_t frames, double sampleRate)
{
    return secondsText (static_cast<double> (frames) / sampleRate);
}

} // namespace vorlund::analyzer
