#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vorlund::analyzer
{

struct MeterStreams
{
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false; // draws the progress bar only then
    std::istream* in = nullptr; // what the file name "-" reads; none, and "-" cannot be read
};

// The whole command: parses the arguments (without the program name),
// analyses the demo and every file, several at once (`workers` of them, one
// per core when 0), prints the reports in the order of the arguments and one
// line per file that could not be read, and returns the exit status.
int runMeter (const std::vector<std::string>& arguments, MeterStreams streams, int workers = 0);

} // namespace vorlund::analyzer
