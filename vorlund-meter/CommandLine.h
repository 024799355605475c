#pragma once

#include "Report.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vorlund::analyzer
{

struct MeterOptions
{
    std::vector<juce::String> files;
    bool demo = false;
    bool json = false;
    TargetSpec target;
    bool requireTarget = false;
    int hostBlockSize = 512;
    bool progress = true;
    bool help = false;
    bool version = false;
};

struct ParsedCommandLine
{
    MeterOptions options;
    juce::String error; // a usage error, one clause; empty when parsing succeeded
};

// Arguments without the program name.
ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments);

juce::String usageText();

inline constexpr int exitAllAnalysed = 0;
inline constexpr int exitTargetMissed = 1;
inline constexpr int exitBadUsageOrInput = 2;

} // namespace vorlund::analyzer
