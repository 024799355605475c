#include "ScriptNumbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vorlund::bridge
{

juce::String formatFixed (double value, int decimals, double floorForNonFinite)
{
    if (!std::isfinite (value))
        value = floorForNonFinite;

    // to_chars rounds exactly like printf's fixed format but ignores the locale.
    // The buffer holds the widest finite double in fixed notation.
    std::array<char, 400> text{};
    const auto result =
        std::to_chars (text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{})
        return formatFixed (floorForNonFinite, decimals, 0.0);
    return juce::String (text.data(), static_cast<size_t> (result.ptr - text.data()));
}

juce::String formatLevel (double db) { return formatFixed (db, 1, levelFloorDb); }

juce::String formatCorrelation (double correlation) { return formatFixed (correlation, 3, correlationFloor); }

juce::String formatInteger (long long value) { return juce::String (static_cast<juce::int64> (value)); }

} // namespace vorlund::bridge
