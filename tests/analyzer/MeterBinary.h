#pragma once

#include "ProcessRunner.h"

namespace vorlund::analyzer
{

// The built vorlund-meter, run as a user runs it.
inline test::ProcessOutcome runMeterBinary (const std::vector<std::string>& arguments)
{
    return test::runProcess (VORLUND_METER_BINARY, arguments);
}

// The same with standard error on a terminal, as in an interactive shell.
inline test::ProcessOutcome runMeterBinaryOnTerminal (const std::vector<std::string>& arguments)
{
    return test::runProcessOnTerminal (VORLUND_METER_BINARY, arguments);
}

} // namespace vorlund::analyzer
