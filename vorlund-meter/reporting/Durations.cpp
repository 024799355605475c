#include "reporting/Durations.h"

#include <cmath>

namespace vorlund::analyzer
{

juce::String formatClock (double seconds, int decimals)
{
    if (!std::isfinite (seconds) || seconds < 0.0)
        seconds = 0.0;
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const auto ticks = std::llround (seconds * static_cast<double> (scale));
    const auto whole = ticks / scale;
    auto text = juce::String::formatted ("%lld:%02lld:%02lld", whole / 3600, (whole / 60) % 60, whole % 60);
    if (decimals > 0)
        text << "." << juce::String (ticks % scale).paddedLeft ('0', decimals);
    return text;
}

} // namespace vorlund::analyzer
