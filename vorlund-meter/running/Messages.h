#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vorlund::analyzer
{

inline constexpr const char* programName = "vorlund-meter";

// One line on standard error about one file (or option): "vorlund-meter: NAME: WHY".
inline void complain (std::ostream& err, const juce::String& name, const juce::String& why)
{
    err << programName << ": " << name << ": " << why << "\n" << std::flush;
}

// One line on standard error about the run as a whole: "vorlund-meter: WHY".
inline void complain (std::ostream& err, const juce::String& why)
{
    err << programName << ": " << why << "\n" << std::flush;
}

} // namespace vorlund::analyzer
