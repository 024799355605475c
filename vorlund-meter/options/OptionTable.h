#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// What the options set while the arguments are read.
struct OptionContext
{
    MeterOptions& options;
    bool targetGiven = false; // --target or --tolerance, which --spec refuses
};

// One option of the command line: its names, whether it takes a value (as the
// next argument or after '='), and what it sets. A flag given a value after
// '=' is an unknown option.
struct OptionRule
{
    std::vector<juce::String> names;
    bool takesValue = false;
    // Sets the option from its value (empty when none was given); returns the
    // usage error, one clause, or an empty string.
    std::function<juce::String (OptionContext&, const std::optional<juce::String>& value)> apply;
};

// The rule for an option's name ("--target", "-h"); null for an unknown one.
const OptionRule* findOptionRule (const juce::String& name);

} // namespace vorlund::analyzer
