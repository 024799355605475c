#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// Parts of readable names for parameterised test cases (the fourth argument
// of INSTANTIATE_TEST_SUITE_P): letters, digits and underscores, the same in
// every build, so that ctest's names can be rerun and reported.
namespace vorlund::test
{

// "48000Hz" for 48 kHz.
inline std::string rateName (double sampleRate) { return std::to_string (std::llround (sampleRate)) + "Hz"; }

// "minus23", "minus0_9999", "3", "minusInfinity": a level or other figure.
inline std::string numberName (double value)
{
    if (std::isinf (value))
        return value < 0.0 ? "minusInfinity" : "infinity";

    char text[32];
    std::snprintf (text, sizeof (text), "%g", std::abs (value));
    std::string name (value < 0.0 ? "minus" : "");
    for (const char* c = text; *c != '\0'; ++c)
        name += *c == '.' ? '_' : *c;
    return name;
}

} // namespace vorlund::test
