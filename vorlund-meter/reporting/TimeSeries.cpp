#include "reporting/TimeSeries.h"

#include "reporting/Report.h"

#include <cmath>

namespace vorlund::analyzer
{

namespace
{
constexpr int timeDecimals = 3;
constexpr int levelDecimals = 2;

// RFC 4180: a field with a comma, quote or line break goes in quotes, its
// quotes doubled.
juce::String csvField (const juce::String& text)
{
    if (!text.containsAnyOf (",\"\r\n"))
        return text;
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

juce::String csvLevel (double value)
{
    return std::isfinite (value) ? formatNumber (value, levelDecimals, false) : juce::String();
}
} // namespace

juce::String csvHeader() { return "file,time_s,momentary_lufs,short_term_lufs,integrated_lufs,true_peak_dbtp\n"; }

// Straight to the stream: a juce::String finds its end on every append, so
// a long table built in one would take time growing with its square.
void writeCsvRows (std::ostream& out, const juce::String& file, const LoudnessSeries& series)
{
    const auto name = csvField (file).toStdString();
    for (const auto& block : series)
        out << name << ',' << formatNumber (block.seconds, timeDecimals, false) << ',' << csvLevel (block.momentaryLufs)
            << ',' << csvLevel (block.shortTermLufs) << ',' << csvLevel (block.integratedLufs) << ','
            << csvLevel (block.truePeakDbtp) << '\n';
}

void writeNdjsonRows (std::ostream& out, const juce::String& file, const LoudnessSeries& series)
{
    const auto name = jsonString (file).toStdString();
    for (const auto& block : series)
        out << "{\"file\": " << name << ", \"timeSeconds\": " << formatNumber (block.seconds, timeDecimals, false)
            << ", \"momentaryLufs\": " << jsonNumber (block.momentaryLufs, levelDecimals)
            << ", \"shortTermLufs\": " << jsonNumber (block.shortTermLufs, levelDecimals)
            << ", \"integratedLufs\": " << jsonNumber (block.integratedLufs, levelDecimals)
            << ", \"truePeakDbtp\": " << jsonNumber (block.truePeakDbtp, levelDecimals) << "}\n";
}

} // namespace vorlund::analyzer
