#pragma once

#include "CommandLine.h"
#include "MeterApp.h"
#include "reading/FolderWalk.h"
#include "reporting/Report.h"

#include <functional>
#include <vector>

namespace vorlund::analyzer
{

// Analyses the demo (when asked for) and then the files, several at once
// (`workers` of them, one per usable core when 0), and hands each entry to
// `report` in that order, drawing the progress bars of the files not yet
// reported while it waits.
void analyseInOrder (const std::vector<FileArgument>& files, const MeterOptions& options, MeterStreams streams,
                     int workers, const std::function<void (ReportEntry)>& report);

} // namespace vorlund::analyzer
