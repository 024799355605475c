#include "reporting/CatalogueSummary.h"

#include "reporting/Durations.h"

#include <algorithm>
#include <cmath>

namespace vorlund::analyzer
{

namespace
{
juce::String count (std::int64_t n, const char* one, const char* many)
{
    return juce::String (static_cast<juce::int64> (n)) + " " + (n == 1 ? one : many);
}

juce::String countLine (const char* label, std::int64_t n)
{
    return "  " + juce::String (label).paddedRight (' ', 14) + juce::String (static_cast<juce::int64> (n)) + "\n";
}

// Failures and unmeasured files by name, so that the summary of several
// workers' results does not depend on which worker finished first.
std::vector<CatalogueFile> byName (std::vector<CatalogueFile> files)
{
    std::stable_sort (files.begin(), files.end(),
                      [] (const CatalogueFile& a, const CatalogueFile& b) { return a.name.compare (b.name) < 0; });
    return files;
}
} // namespace

CatalogueFile catalogueFileOf (const ReportEntry& entry)
{
    if (!entry.result.has_value())
        return { entry.name, false, entry.error, 0.0, 0.0, 0.0 };
    const auto& r = *entry.result;
    return { entry.name, true, {}, r.durationSeconds(), r.integratedLufs, r.maxTruePeakDbtp };
}

CatalogueSummary::CatalogueSummary (const TargetSpec& targetSpec, const DeliverySpec* deliverySpec)
    : target (targetSpec), spec (deliverySpec)
{
}

void CatalogueSummary::add (const CatalogueFile& file)
{
    if (!file.analysed)
    {
        notMeasured.push_back (file);
        return;
    }
    seconds += file.durationSeconds;
    if (passes (file.integratedLufs, file.maxTruePeakDbtp, target, spec))
        ++passed;
    else
        failures.push_back (file);
}

juce::String CatalogueSummary::reasonFor (const CatalogueFile& file) const
{
    if (!std::isfinite (file.integratedLufs))
        return "silent";

    juce::StringArray reasons;
    const auto lufs = formatNumber (file.integratedLufs, 1, false) + " LUFS";
    if (spec == nullptr)
    {
        const auto verdict = judgeTarget (file.integratedLufs, target);
        reasons.add ("integrated " + lufs + ", " + formatNumber (verdict.deviationLu, 1, true)
                     + " LU from the target (tolerance +-" + formatNumber (target.toleranceLu, 1, false) + " LU)");
    }
    else
    {
        const auto verdict = judgeSpec (file.integratedLufs, file.maxTruePeakDbtp, *spec);
        if (!verdict.integrated.passed)
            reasons.add ("integrated " + lufs + ", " + formatNumber (file.integratedLufs - spec->targetLufs, 1, true)
                         + " LU from " + formatTargetLufs (spec->targetLufs) + " " + spec->loudnessUnit
                         + " (tolerance +-" + formatNumber (spec->toleranceLu, 1, false) + " LU)");
        if (!verdict.truePeak.passed)
            reasons.add ("true peak " + formatNumber (file.maxTruePeakDbtp, 1, true) + " dBTP, over the ceiling of "
                         + formatNumber (spec->maxTruePeakDbtp, 1, true) + " dBTP");
    }
    return reasons.joinIntoString ("; ");
}

juce::String CatalogueSummary::format() const
{
    const auto against = spec != nullptr ? juce::String (spec->title) + " (" + formatTargetLufs (spec->targetLufs) + " "
                                               + spec->loudnessUnit + " +-" + formatNumber (spec->toleranceLu, 1, false)
                                               + " LU, " + formatTargetLufs (spec->maxTruePeakDbtp) + " dBTP)"
                                         : "target " + formatTargetLufs (target.lufs) + " LUFS +-"
                                               + formatNumber (target.toleranceLu, 1, false) + " LU";
    // A stream, since a string grown a line at a time copies itself each time.
    juce::MemoryOutputStream text;
    text << "Catalogue, " << against << "\n";
    text << "  " << count (files(), "file", "files") << ", " << formatClock (seconds, 0) << " of audio ("
         << formatNumber (seconds / 3600.0, 1, false) << " hours)\n";
    text << countLine ("Passed", passed);
    text << countLine ("Failed", static_cast<std::int64_t> (failures.size()));
    text << countLine ("Not measured", static_cast<std::int64_t> (notMeasured.size()));

    const auto list = [&text] (const char* title, const std::vector<CatalogueFile>& files, const auto& reason)
    {
        if (files.empty())
            return;
        text << title << "\n";
        for (const auto& file : byName (files))
            text << "  " << file.name << ": " << reason (file) << "\n";
    };
    list ("Failed:", failures, [this] (const CatalogueFile& file) { return reasonFor (file); });
    list ("Not measured:", notMeasured, [] (const CatalogueFile& file) { return file.error; });
    return text.toString();
}

} // namespace vorlund::analyzer
