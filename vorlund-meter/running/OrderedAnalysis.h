#pragma once

#include "CommandLine.h"
#include "MeterApp.h"
#include "running/AnalysedFile.h"
#include "running/FileFeed.h"

#include <functional>

namespace vorlund::analyzer
{

// The files of a run, one at a time, then nothing.
using FileSource = std::function<std::optional<ListedFile>()>;

// Analyses the demo (when asked for) and then the files, several at
// once (`workers` of them, one per usable core when 0), and hands each to
// `report` in that order, drawing the progress bars of the files not yet
// reported while it waits. Only a few files more than there are workers are
// held at once, whatever the length of the list. `whenDone`, when given, is
// called on the worker's thread as soon as a file is done, before its turn
// to be reported.
void analyseInOrder (const FileSource& files, const MeterOptions& options, MeterStreams streams, int workers,
                     const std::function<void (AnalysedFile)>& report,
                     const std::function<void (const AnalysedFile&)>& whenDone = nullptr);

} // namespace vorlund::analyzer
