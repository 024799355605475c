#pragma once

#include "reporting/Report.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlund::analyzer
{

// The report's lines for --check-bext: the verdict, then per field what the
// chunk claims beside what was measured, and how far apart they lie.
juce::String formatBextCheckSection (const BextCheck& check);
juce::String formatBextCheckJson (const BextCheck& check);

// Per file, what was written into it, field by field, or with dryRun what
// would be; empty when nothing was written.
juce::String formatWrittenSection (const std::vector<ReportEntry>& entries, bool dryRun);
juce::String formatWrittenJson (const LoudnessWrite& written);

} // namespace vorlund::analyzer
