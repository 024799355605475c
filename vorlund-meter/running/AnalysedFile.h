#pragma once

#include "reporting/Report.h"
#include "running/FileFeed.h"
#include "running/FileStamp.h"

#include <optional>

namespace vorlund::analyzer
{

// One programme's analysis with the file as it was listed.
struct AnalysedFile
{
    ReportEntry entry;
    ListedFile listed;              // empty path for the demo
    std::optional<FileStamp> stamp; // the file as it was when its analysis began
};

} // namespace vorlund::analyzer
