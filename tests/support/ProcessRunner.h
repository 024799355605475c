#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorlund::test
{

struct ProcessOutcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
    std::size_t peakResidentBytes = 0; // the most memory the program held at once
};

// Runs the program with the arguments, standard input empty, standard output
// and error captured separately, standard error not a terminal.
ProcessOutcome runProcess (const std::string& program, const std::vector<std::string>& arguments);

// The same with the program's memory capped at about maxBytes, so that a
// program that tries to take more fails instead of taking the machine's
// memory. The cap is on address space, or on resident memory and single
// allocations under the sanitizers, which reserve address space by the
// terabyte.
ProcessOutcome runProcessWithMemoryLimit (const std::string& program, const std::vector<std::string>& arguments,
                                          std::size_t maxBytes);

// The same with the bytes of a file on standard input, through a pipe, as in
// `cat file | program`: nothing can be sought, and the length is unknown.
ProcessOutcome runProcessReadingPipe (const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& inputFile);

// The same with standard error on a pseudo-terminal, as in an interactive shell.
ProcessOutcome runProcessOnTerminal (const std::string& program, const std::vector<std::string>& arguments);

} // namespace vorlund::test
