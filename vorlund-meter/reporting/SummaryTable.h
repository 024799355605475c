#pragma once

#include "reporting/Report.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// The closing table of a run over several files: one row per file (and the
// album), the figures a delivery is judged by and its verdict.
struct SummaryRow
{
    struct Figures
    {
        double integratedLufs;
        double loudnessRangeLu;
        double maxTruePeakDbtp;
    };

    juce::String name;
    std::optional<Figures> figures; // empty for a file that could not be read
    juce::String result;            // "pass", "fail", "unreadable"
};

// A title line, a header and the rows in aligned columns.
juce::String formatSummaryTable (const juce::String& title, const std::vector<SummaryRow>& rows);

// The table of the files reported and the album, judged against the
// delivery standard when one is given, else the target.
juce::String formatSummary (const std::vector<ReportEntry>& entries, const std::optional<AlbumFigures>& album,
                            const TargetSpec& target, const DeliverySpec* spec = nullptr);

} // namespace vorlund::analyzer
