#pragma once

#include <string>
#include <vector>

namespace vorlund::test
{

struct ProcessOutcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments, standard input empty, standard output
// and error captured separately, standard error not a terminal.
ProcessOutcome runProcess (const std::string& program, const std::vector<std::string>& arguments);

// The same with standard error on a pseudo-terminal, as in an interactive shell.
ProcessOutcome runProcessOnTerminal (const std::string& program, const std::vector<std::string>& arguments);

} // namespace vorlund::test
