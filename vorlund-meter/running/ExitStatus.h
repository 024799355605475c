#pragma once

#include "CommandLine.h"
#include "running/RunTally.h"

namespace vorlund::analyzer
{

// The exit status of a run that got to analyse: an unreadable file outranks a
// missed target, which counts only with --require-target or --spec.
int exitStatusFor (const RunTally& tally, const MeterOptions& options);

} // namespace vorlund::analyzer
