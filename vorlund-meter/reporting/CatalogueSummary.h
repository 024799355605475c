#pragma once

#include "reporting/Report.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vorlund::analyzer
{

// What a catalogue's summary counts of one file.
struct CatalogueFile
{
    juce::String name;
    bool analysed = false;
    juce::String error; // why it was not measured
    double durationSeconds = 0.0;
    double integratedLufs = 0.0;
    double maxTruePeakDbtp = 0.0;
};

CatalogueFile catalogueFileOf (const ReportEntry& entry);

// The summary of a large run, or of the results files of its workers: how
// many files, how many hours, how many passed and failed against the target
// (or a delivery standard), and each failure with its reason. It keeps only the
// files that failed or were not measured.
class CatalogueSummary
{
public:
    CatalogueSummary (const TargetSpec& target, const DeliverySpec* spec);

    void add (const CatalogueFile& file);

    std::int64_t files() const { return passed + static_cast<std::int64_t> (failures.size() + notMeasured.size()); }
    bool anyFailed() const { return !failures.empty(); }
    bool anyNotMeasured() const { return !notMeasured.empty(); }

    // Its lines of text: a title, the counts, then the failures and the files
    // not measured, each with its reason, by name.
    juce::String format() const;

private:
    juce::String reasonFor (const CatalogueFile& file) const;

    TargetSpec target;
    const DeliverySpec* spec;
    std::int64_t passed = 0;
    double seconds = 0.0;
    std::vector<CatalogueFile> failures;
    std::vector<CatalogueFile> notMeasured;
};

} // namespace vorlund::analyzer
