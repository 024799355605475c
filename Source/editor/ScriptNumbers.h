#pragma once

#include <juce_core/juce_core.h>

// How numbers are printed into the scripts evaluated in the page: plain fixed
// notation with "." whatever the process locale, and never a non-finite value,
// because the page would read "inf" or "nan" as an undefined name and drop the
// whole script.
namespace vorlund::bridge
{

// The floors that stand in for values that are not finite.
inline constexpr double levelFloorDb = -100.0;
inline constexpr double correlationFloor = 0.0;

// A level, LUFS value or true-peak value with one decimal ("-0.0", "-100.0").
juce::String formatLevel (double db);

// A correlation with three decimals ("0.000").
juce::String formatCorrelation (double correlation);

// Fixed notation with the given number of decimals; a non-finite value prints
// as the given floor.
juce::String formatFixed (double value, int decimals, double floorForNonFinite);

// A plain decimal integer with a leading "-" when negative.
juce::String formatInteger (long long value);

} // namespace vorlund::bridge
