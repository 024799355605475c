#include "reporting/SummaryTable.h"

#include "reporting/Report.h"

#include <algorithm>
#include <array>

namespace vorlund::analyzer
{

namespace
{
constexpr int numberColumns = 3;

std::array<juce::String, numberColumns> cellsOf (const SummaryRow& row)
{
    if (!row.figures.has_value())
        return { "-", "-", "-" };
    const auto& f = *row.figures;
    return { formatNumber (f.integratedLufs, 1, false) + " LUFS", formatNumber (f.loudnessRangeLu, 1, false) + " LU",
             formatNumber (f.maxTruePeakDbtp, 1, true) + " dBTP" };
}
} // namespace

juce::String formatSummaryTable (const juce::String& title, const std::vector<SummaryRow>& rows)
{
    const std::array<juce::String, numberColumns> headers{ "Integrated", "LRA", "Max true peak" };

    int nameWidth = 4; // "File"
    std::array<int, numberColumns> widths{};
    for (int c = 0; c < numberColumns; ++c)
        widths[static_cast<size_t> (c)] = headers[static_cast<size_t> (c)].length();
    for (const auto& row : rows)
    {
        nameWidth = std::max (nameWidth, row.name.length());
        const auto cells = cellsOf (row);
        for (size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max (widths[c], cells[c].length());
    }

    const auto line =
        [&] (const juce::String& name, const std::array<juce::String, numberColumns>& cells, const juce::String& result)
    {
        juce::String text ("  " + name.paddedRight (' ', nameWidth));
        for (size_t c = 0; c < cells.size(); ++c)
            text << "  " << cells[c].paddedLeft (' ', widths[c]);
        return text + "  " + result + "\n";
    };

    juce::String table (title + "\n");
    table << line ("File", headers, "Result");
    for (const auto& row : rows)
        table << line (row.name, cellsOf (row), row.result);
    return table;
}

juce::String formatSummary (const std::vector<ReportEntry>& entries, const std::optional<AlbumFigures>& album,
                            const TargetSpec& target, const DeliverySpec* spec)
{
    const auto passOrFail = [&] (double integratedLufs, double maxTruePeakDbtp)
    { return juce::String (passes (integratedLufs, maxTruePeakDbtp, target, spec) ? "pass" : "fail"); };

    std::vector<SummaryRow> rows;
    for (const auto& entry : entries)
    {
        if (!entry.result.has_value())
        {
            rows.push_back ({ entry.name, std::nullopt, "unreadable" });
            continue;
        }
        const auto& r = *entry.result;
        // A delivery whose bext chunk misstates its loudness fails as surely
        // as one that misses the target.
        auto result = passOrFail (r.integratedLufs, r.maxTruePeakDbtp);
        if (entry.bextCheck.has_value())
            result << ", bext " << (entry.bextCheck->passed ? "holds" : "fail");
        rows.push_back (
            { entry.name, SummaryRow::Figures{ r.integratedLufs, r.loudnessRangeLu, r.maxTruePeakDbtp }, result });
    }
    if (album.has_value())
        rows.push_back ({ "Album",
                          SummaryRow::Figures{ album->integratedLufs, album->loudnessRangeLu, album->maxTruePeakDbtp },
                          passOrFail (album->integratedLufs, album->maxTruePeakDbtp) });

    const auto title = spec != nullptr ? "Summary, " + juce::String (spec->title)
                                       : "Summary, target " + formatTargetLufs (target.lufs) + " LUFS +-"
                                             + formatNumber (target.toleranceLu, 1, false) + " LU";
    return formatSummaryTable (title, rows);
}

} // namespace vorlund::analyzer
