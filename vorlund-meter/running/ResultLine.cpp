/*
 * Writes an entry as one line of JSON and reads such lines back, so that a later run can skip a
 * file or count it without measuring. formatResultLine and parseResultLine are the two halves of
 * the format: a member renamed in one must be renamed in the other. readResultLines walks a whole
 * file, hands over each parsed record and keeps the byte position up to which its lines are
 * complete.
 */
#include "running/ResultLine.h"

#include "reporting/NameBytes.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
// JSON's null stands for silence.
double levelOf (const juce::var& value)
{
    return value.isVoid() ? -std::numeric_limits<double>::infinity() : static_cast<double> (value);
}

// Enough digits to read back the same double; null for silence.
juce::String exactNumber (double value)
{
    // JSON has no way to write an infinity; levelOf reads the null back as minus infinity.
    if (!std::isfinite (value))
        return "null";
    // Seventeen significant digits bring a finite double back unchanged: -23.1 is written as
    // -23.100000000000001. The longest such text has 24 characters, so 32 bytes hold it with its
    // terminator.
    char text[32];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}
} // namespace

CatalogueFile catalogueFileOf (const ResultRecord& record)
{
    return { record.name,           record.analysed,       record.error, record.durationSeconds,
             record.integratedLufs, record.maxTruePeakDbtp };
}

juce::String formatResultLine (const ReportEntry& entry, const std::optional<FileStamp>& stamp, bool listedBefore,
                               const TargetSpec& target, const DeliverySpec* spec)
{
    auto fields = jsonEntryFields (entry, target, spec);
    // The name takes one field, or two when its raw bytes follow it. The iterator has to be used
    // before anything is appended to fields, as push_back may invalidate it.
    auto afterName = fields.begin() + (entry.nameBytes.has_value() ? 2 : 1);
    std::vector<JsonField> stampFields;
    if (stamp.has_value())
    {
        stampFields.push_back ({ "fileSize", juce::String (static_cast<juce::int64> (stamp->sizeBytes)) });
        stampFields.push_back ({ "fileModified", jsonString (juce::String (stamp->modified)) });
    }
    if (listedBefore)
        stampFields.push_back ({ "listedBefore", "true" });
    fields.insert (afterName, stampFields.begin(), stampFields.end());
    // The figures a summary judges, to the last bit, so that it judges a file
    // at the edge of a tolerance as the run did.
    if (entry.result.has_value())
    {
        const auto& r = *entry.result;
        fields.push_back ({ "exact", formatJsonObject ({ { "durationSeconds", exactNumber (r.durationSeconds()) },
                                                         { "integratedLufs", exactNumber (r.integratedLufs) },
                                                         { "maxTruePeakDbtp", exactNumber (r.maxTruePeakDbtp) } }) });
    }
    return formatJsonObject (fields);
}

std::optional<ResultRecord> parseResultLine (const juce::String& line)
{
    juce::var parsed;
    if (!juce::JSON::parse (line, parsed).wasOk() || !parsed.isObject() || !parsed.hasProperty ("file")
        || !parsed.hasProperty ("analysed"))
        return std::nullopt;

    ResultRecord record;
    record.name = parsed["file"].toString();
    if (parsed.hasProperty ("fileBytes"))
        record.path = bytesFromHex (parsed["fileBytes"].toString().toStdString());
    else
        record.path = record.name.toStdString();
    // A stamp needs both members; with one alone the record has none and ResultsFile::held will
    // not match it.
    if (parsed.hasProperty ("fileSize") && parsed.hasProperty ("fileModified"))
        record.stamp = FileStamp{ static_cast<std::int64_t> (static_cast<juce::int64> (parsed["fileSize"])),
                                  parsed["fileModified"].toString().toStdString() };
    record.listedBefore = static_cast<bool> (parsed.getProperty ("listedBefore", false));
    record.analysed = static_cast<bool> (parsed["analysed"]);
    record.error = parsed["error"].toString();
    if (record.analysed)
    {
        // Lines without the exact member fall back on the figures at the top level.
        const auto& figures = parsed.hasProperty ("exact") ? parsed["exact"] : parsed;
        record.durationSeconds = static_cast<double> (figures["durationSeconds"]);
        record.integratedLufs = levelOf (figures["integratedLufs"]);
        record.maxTruePeakDbtp = levelOf (figures["maxTruePeakDbtp"]);
    }
    return record;
}

ResultLinesRead readResultLines (const std::string& pathBytes, const std::function<void (ResultRecord&&)>& take)
{
    ResultLinesRead read;
    std::ifstream in (pathBytes, std::ios::binary);
    if (!in)
        return read;
    read.opened = true;
    std::string line;
    while (std::getline (in, line))
    {
        // getline succeeds and meets the end of the file only when the last line has no line end.
        // After a whole line of 2 bytes and then a torn one, wholeLinesEnd stays at 3.
        if (in.eof())
        {
            read.tornLast = true; // no line end
            break;
        }
        // Counted for lines that are not results too, so that they are not cut off as torn.
        read.wholeLinesEnd += static_cast<std::int64_t> (line.size() + 1);
        if (auto record = parseResultLine (juce::String::fromUTF8 (line.data(), static_cast<int> (line.size()))))
            take (std::move (*record));
        else
            ++read.notResults;
    }
    read.readToEnd = !in.bad();
    return read;
}

juce::String notResultsNotice (int notResults)
{
    return "passed over " + juce::String (notResults)
           + (notResults == 1 ? " line that is not a result" : " lines that are not results");
}

} // namespace vorlund::analyzer
