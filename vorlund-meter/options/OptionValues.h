#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vorlund::analyzer
{

// A finite decimal number, such as "-14", "0.5" or "-1e1"; empty for anything
// else, including "nan", "inf" and a number followed by a unit.
std::optional<double> parseNumber (const juce::String& text);

// A whole number of at most a billion either way, written as parseNumber reads it.
std::optional<int> parseInteger (const juce::String& text);

} // namespace vorlund::analyzer
