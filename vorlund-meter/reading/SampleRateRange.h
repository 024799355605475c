#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

// The sample rates the meter's K-weighting and true-peak filters take.
inline constexpr double lowestSampleRate = 8000.0;
inline constexpr double highestSampleRate = 768000.0;

// Empty for a rate the meter takes, else why not (one clause, for a file's error line).
juce::String sampleRateProblem (double sampleRate);

} // namespace vorlund::analyzer
