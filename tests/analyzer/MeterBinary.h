#pragma once

#include "ProcessRunner.h"

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

// A file as the binary's command line names it.
inline std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

// The built vorlund-meter, run as a user runs it.
inline test::ProcessOutcome runMeterBinary (const std::vector<std::string>& arguments)
{
    return test::runProcess (VORLUND_METER_BINARY, arguments);
}

// The same with its memory capped: a file that makes it reach for more shows
// as a failed run instead of a machine out of memory.
inline test::ProcessOutcome runMeterBinaryWithMemoryLimit (const std::vector<std::string>& arguments)
{
    constexpr std::size_t limit = 384u << 20;
    return test::runProcessWithMemoryLimit (VORLUND_METER_BINARY, arguments, limit);
}

// The same reading a file's bytes from a pipe, as `cat file | vorlund-meter -`.
inline test::ProcessOutcome runMeterBinaryReadingPipe (const std::vector<std::string>& arguments,
                                                       const juce::File& input)
{
    return test::runProcessReadingPipe (VORLUND_METER_BINARY, arguments, input.getFullPathName().toStdString());
}

// The same with standard error on a terminal, as in an interactive shell.
inline test::ProcessOutcome runMeterBinaryOnTerminal (const std::vector<std::string>& arguments)
{
    return test::runProcessOnTerminal (VORLUND_METER_BINARY, arguments);
}

} // namespace vorlund::analyzer
