#include "reporting/Report.h"

#include "reporting/Durations.h"
#include "reporting/LoudnessWritingReport.h"
#include "reporting/NameBytes.h"
#include "reporting/ReportFields.h"

#include <cmath>
#include <limits>

namespace vorlund::analyzer
{

TargetVerdict judgeTarget (double integratedLufs, const TargetSpec& target) noexcept
{
    if (!std::isfinite (integratedLufs))
        return { -std::numeric_limits<double>::infinity(), false };
    const double deviation = integratedLufs - target.lufs;
    return { deviation, std::abs (deviation) <= target.toleranceLu + 1.0e-9 };
}

TargetVerdict judgeTarget (const AnalysisResult& result, const TargetSpec& target) noexcept
{
    return judgeTarget (result.integratedLufs, target);
}

bool passes (double integratedLufs, double maxTruePeakDbtp, const TargetSpec& target, const DeliverySpec* spec) noexcept
{
    return spec != nullptr ? judgeSpec (integratedLufs, maxTruePeakDbtp, *spec).passed
                           : judgeTarget (integratedLufs, target).met;
}

juce::String formatNestedLine (const char* label, const juce::String& value)
{
    return "    " + juce::String (label).paddedRight (' ', 15) + " " + value + "\n";
}

juce::String formatNumber (double value, int decimals, bool explicitPlus)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value < 0 ? "-inf" : "+inf";

    // Never print "-0.0": a reading that rounds to zero has no sign.
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (value * scale) / scale + 0.0; // + 0.0 turns -0.0 into 0.0
    auto text = juce::String (rounded, decimals);
    if (explicitPlus && rounded > 0.0)
        text = "+" + text;
    return text;
}

juce::String formatTargetLufs (double lufs)
{
    auto text = formatNumber (lufs, 2, false);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

juce::String describeStream (const SourceStream& stream)
{
    auto codec = stream.codec;
    if (stream.profile.isNotEmpty())
        codec << " (" << stream.profile << ")";
    return "0:a:" + juce::String (stream.audioIndex) + " of " + juce::String (stream.audioStreams)
           + " (#0:" + juce::String (stream.fileIndex) + "), " + codec + ", " + stream.channelLayout;
}

juce::String formatTextReport (const ReportEntry& entry, const TargetSpec& target, const DeliverySpec* spec)
{
    jassert (entry.result.has_value());
    const FieldSource source{ entry, *entry.result, target, spec };

    juce::String text;
    text << entry.name << "\n";
    for (const auto& field : reportFields())
        if (field.text != nullptr)
            if (const auto lines = field.text (source))
                text << *lines;
    return text;
}

juce::String formatAlbumReport (const AlbumFigures& album, const TargetSpec& target, const DeliverySpec* spec)
{
    juce::String text;
    text << "Album (" << album.files << (album.files == 1 ? " file, " : " files, ")
         << formatClock (album.durationSeconds, 3) << ")\n";
    text << formatReportLine ("Integrated", formatNumber (album.integratedLufs, 1, false) + " LUFS");
    text << formatReportLine ("Max momentary", formatNumber (album.maxMomentaryLufs, 1, false) + " LUFS");
    text << formatReportLine ("Max short-term", formatNumber (album.maxShortTermLufs, 1, false) + " LUFS");
    text << formatReportLine ("Loudness range", formatNumber (album.loudnessRangeLu, 1, false) + " LU");
    text << formatReportLine ("Max true peak", formatNumber (album.maxTruePeakDbtp, 1, true) + " dBTP");
    text << formatVerdictLines (album.integratedLufs, album.maxTruePeakDbtp, target, spec);
    return text;
}

juce::String jsonString (const juce::String& text)
{
    juce::String out ("\"");
    for (auto character : text)
    {
        if (character == '"' || character == '\\')
            out << '\\' << juce::String::charToString (character);
        else if (character < 0x20)
            out << juce::String::formatted ("\\u%04x", static_cast<unsigned> (character));
        else
            out << juce::String::charToString (character);
    }
    return out + "\"";
}

juce::String jsonNumber (double value, int decimals)
{
    return std::isfinite (value) ? formatNumber (value, decimals, false) : juce::String ("null");
}

std::vector<JsonField> jsonEntryFields (const ReportEntry& entry, const TargetSpec& target, const DeliverySpec* spec)
{
    std::vector<JsonField> fields{ { "file", jsonString (entry.name) } };
    // A name that is not UTF-8 cannot be a JSON string as it is: its bytes go beside it, in hex.
    if (entry.nameBytes.has_value())
        fields.push_back ({ "fileBytes", jsonString (juce::String (hexBytes (*entry.nameBytes))) });
    if (!entry.result.has_value())
    {
        fields.push_back ({ "analysed", "false" });
        fields.push_back ({ "error", jsonString (entry.error) });
        return fields;
    }
    fields.push_back ({ "analysed", "true" });
    const FieldSource source{ entry, *entry.result, target, spec };
    for (const auto& field : reportFields())
        if (field.json != nullptr)
            if (const auto value = field.json (source))
                fields.push_back ({ field.jsonKey, *value });
    return fields;
}

juce::String formatJsonObject (const std::vector<JsonField>& fields, const juce::String& indent)
{
    juce::StringArray members;
    for (const auto& [key, value] : fields)
        members.add (jsonString (key) + ": " + value);
    if (indent.isEmpty())
        return "{ " + members.joinIntoString (", ") + " }";
    const auto inner = indent + "  ";
    return indent + "{\n" + inner + members.joinIntoString (",\n" + inner) + "\n" + indent + "}";
}

juce::String formatJsonReport (const std::vector<ReportEntry>& entries, const TargetSpec& target,
                               const std::optional<AlbumFigures>& album, const DeliverySpec* spec)
{
    juce::StringArray items;
    for (const auto& entry : entries)
        items.add (formatJsonObject (jsonEntryFields (entry, target, spec), "    "));

    juce::String out;
    out << "{\n";
    out << "  \"target\": { \"lufs\": " << jsonNumber (target.lufs, 2)
        << ", \"toleranceLu\": " << jsonNumber (target.toleranceLu, 2) << " },\n";
    out << "  \"files\": [" << (items.isEmpty() ? "" : "\n" + items.joinIntoString (",\n") + "\n  ") << "]";
    if (album.has_value())
    {
        const auto verdict = judgeTarget (album->integratedLufs, target);
        out << ",\n  \"album\": { \"files\": " << album->files
            << ", \"durationSeconds\": " << jsonNumber (album->durationSeconds, 3)
            << ", \"integratedLufs\": " << jsonNumber (album->integratedLufs, 2)
            << ", \"maxMomentaryLufs\": " << jsonNumber (album->maxMomentaryLufs, 2)
            << ", \"maxShortTermLufs\": " << jsonNumber (album->maxShortTermLufs, 2)
            << ", \"loudnessRangeLu\": " << jsonNumber (album->loudnessRangeLu, 2)
            << ", \"maxTruePeakDbtp\": " << jsonNumber (album->maxTruePeakDbtp, 2)
            << ", \"targetDeviationLu\": " << jsonNumber (verdict.deviationLu, 2)
            << ", \"targetMet\": " << (verdict.met ? "true" : "false");
        if (spec != nullptr)
            out << ", \"spec\": "
                << formatSpecJson (judgeSpec (album->integratedLufs, album->maxTruePeakDbtp, *spec), *spec);
        out << " }";
    }
    out << "\n";
    out << "}\n";
    return out;
}

} // namespace vorlund::analyzer
