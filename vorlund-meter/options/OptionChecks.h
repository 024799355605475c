#pragma once

#include "options/OptionTable.h"

namespace vorlund::analyzer
{

// A delivery standard's target and tolerance in place of the defaults; the usage
// error when --target or --tolerance was given beside it, else empty.
juce::String settleTarget (OptionContext& context);

// The options that cannot go together, or that need files: the usage error,
// one clause, or empty when the command can run.
juce::String checkCombinations (const MeterOptions& options);

} // namespace vorlund::analyzer
