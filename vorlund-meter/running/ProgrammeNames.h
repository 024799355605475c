#pragma once

#include "reporting/Report.h"

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

inline constexpr const char* demoName = "demo programme (generated in memory)";

bool isDemo (const ReportEntry& entry);

// Standard input leaves no file behind to read a bext chunk from or to write into.
bool isStandardInput (const ReportEntry& entry);
extern const juce::String noFileBehindStandardInput;

// A name as the user gave it, from the current folder.
juce::File fileNamed (const juce::String& name);

} // namespace vorlund::analyzer
