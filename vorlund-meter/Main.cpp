#include "MeterApp.h"

#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    return vorlund::analyzer::runMeter (arguments, { std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &std::cin });
}
