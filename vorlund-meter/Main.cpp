#include "MeterApp.h"
#include "files/TemporaryFiles.h"

#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    // The program's own signals: a library user (the tests, the fuzzer) keeps its own.
    vorlund::analyzer::removeTemporaryFilesOnSignals();
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    return vorlund::analyzer::runMeter (arguments, { std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &std::cin });
}
