/*
 * Turns an argument's text into a number, or into nothing unless the whole text is one; integers
 * go through the decimal parser first.
 */
#include "options/OptionValues.h"

#include <cmath>
#include <cstdlib>

namespace vorlund::analyzer
{

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // strtod alone would also accept "nan", "inf" and hexadecimal, so the characters are checked
    // first.
    if (trimmed.isEmpty() || !trimmed.containsOnly ("+-0123456789.eE"))
        return std::nullopt;
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (end == start || *end != '\0' || !std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const auto number = parseNumber (text);
    // Bounding the size first keeps the cast within int: "1e3" gives 1000, while "2.5" fails
    // because floor gives 2.
    if (!number.has_value() || std::abs (*number) > 1.0e9 || std::floor (*number) < *number)
        return std::nullopt;
    return static_cast<int> (*number);
}

} // namespace vorlund::analyzer
