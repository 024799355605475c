#pragma once

#include <string>
#include <vector>

namespace vorlund::analyzer::testing
{

struct ProcessOutcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built vorlund-meter with the arguments, standard output and error
// captured separately, standard error not a terminal.
ProcessOutcome runMeterBinary (const std::vector<std::string>& arguments);

// The same with standard error on a pseudo-terminal, as in an interactive shell.
ProcessOutcome runMeterBinaryOnTerminal (const std::vector<std::string>& arguments);

} // namespace vorlund::analyzer::testing
