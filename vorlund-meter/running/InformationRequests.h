#pragma once

#include "CommandLine.h"

#include <optional>
#include <ostream>

namespace vorlund::analyzer
{

// --help, --list-specs and --version, answered on `out`: the exit status when
// one was asked for, else empty.
std::optional<int> answerInformationRequest (const MeterOptions& options, std::ostream& out);

// A usage error as the command reports it on `err`, with the exit status.
int explainUsageError (const juce::String& error, std::ostream& err);

} // namespace vorlund::analyzer
