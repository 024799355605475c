#include "reading/SampleRateRange.h"

#include <cmath>

namespace vorlund::analyzer
{

juce::String sampleRateProblem (double rate)
{
    if (rate >= lowestSampleRate && rate <= highestSampleRate)
        return {};
    const auto rateText = std::floor (rate) < rate ? juce::String (rate, 2) : juce::String (juce::roundToInt (rate));
    return "unsupported sample rate of " + rateText + " Hz (8000 to 768000 Hz can be measured)";
}

} // namespace vorlund::analyzer
