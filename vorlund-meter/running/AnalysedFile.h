#pragma once

#include "reporting/Report.h"
#include "running/FileFeed.h"

namespace vorlund::analyzer
{

// One programme's analysis with the file as it was listed.
struct AnalysedFile
{
    ReportEntry entry;
    ListedFile listed; // empty path for the demo
};

} // namespace vorlund::analyzer
