#pragma once

#include "CommandLine.h"
#include "MeterApp.h"

namespace vorlund::analyzer
{

// --summarise-results FILE...: reads the results files of a run's workers
// and prints the catalogue's summary, judged against the target or --spec
// given now. A file met in several lines counts once, as its last line says
// (a file measured again after it changed); a file listed twice counts once
// more, as not measured. A torn last line is passed over. Returns the exit
// status: 2 when a results file could not be read or a file was not
// measured, 1 when one failed (with --require-target or --spec), else 0.
int summariseResults (const MeterOptions& options, MeterStreams streams);

} // namespace vorlund::analyzer
