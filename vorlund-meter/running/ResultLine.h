#pragma once

#include "reporting/CatalogueSummary.h"
#include "reporting/Report.h"
#include "running/FileStamp.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorlund::analyzer
{

// What a line of a results file says of its file: enough to skip it when a
// run resumes, and to count it in a catalogue's summary.
struct ResultRecord
{
    std::string path;  // the name's bytes ("fileBytes" when the name is not UTF-8, else "file")
    juce::String name; // as the reports name it
    std::optional<FileStamp> stamp;
    bool listedBefore = false;
    bool analysed = false;
    juce::String error;
    double durationSeconds = 0.0;
    double integratedLufs = 0.0;  // -infinity for silence
    double maxTruePeakDbtp = 0.0; // -infinity for silence
};

CatalogueFile catalogueFileOf (const ResultRecord& record);

// The line of a results file for one file (without its line end): the
// members of its --json entry on one line, with its stamp after its name
// ("fileSize", "fileModified") when it has one, "listedBefore": true when
// the run met it a second time, and last, for an analysed file, the figures
// a summary judges to the last bit ("exact").
juce::String formatResultLine (const ReportEntry& entry, const std::optional<FileStamp>& stamp, bool listedBefore,
                               const TargetSpec& target, const DeliverySpec* spec);

// A whole line of a results file (without its line end) read back; empty
// when it is not one.
std::optional<ResultRecord> parseResultLine (const juce::String& line);

// A results file read from start to end, each whole line's record given to
// `take` in order. A last line without its line end was torn by a run that
// was stopped, and is left out.
struct ResultLinesRead
{
    bool opened = false;
    bool readToEnd = false;         // no read error on the way
    std::int64_t wholeLinesEnd = 0; // bytes up to the end of the last whole line
    bool tornLast = false;
    int notResults = 0; // whole lines that are not results, passed over
};
ResultLinesRead readResultLines (const std::string& pathBytes, const std::function<void (ResultRecord&&)>& take);

// The notice for lines that are not results ("passed over 2 lines that are not results").
juce::String notResultsNotice (int notResults);

} // namespace vorlund::analyzer
