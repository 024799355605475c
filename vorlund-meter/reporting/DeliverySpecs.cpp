#include "reporting/DeliverySpecs.h"

#include "reporting/Report.h"
#include "reporting/ReportFields.h"

#include <cmath>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
// Only figures the standards publish themselves.
constexpr DeliverySpec specs[] = {
    { "ebu-r128", "EBU R 128", "LUFS", -23.0, 0.5, -1.0,
      "EBU R 128 (2020), Loudness normalisation and permitted maximum level of audio signals" },
    { "ebu-r128-live", "EBU R 128, live programme", "LUFS", -23.0, 1.0, -1.0,
      "EBU R 128 (2020): the wider tolerance for live programmes" },
    { "atsc-a85", "ATSC A/85", "LKFS", -24.0, 2.0, -2.0,
      "ATSC A/85:2013, Techniques for Establishing and Maintaining Audio Loudness for Digital Television" },
};

// Limits are met exactly at their edge; the figures are sums of floating-point terms.
constexpr double edgeSlack = 1.0e-9;

juce::String db (double value, bool explicitPlus = false) { return formatNumber (value, 2, explicitPlus); }

juce::String marginText (const SpecVerdict::Criterion& criterion, const char* unit)
{
    if (!std::isfinite (criterion.marginDb))
        return "fail, no reading";
    if (criterion.passed)
        return "pass, " + db (criterion.marginDb) + " " + unit + " to spare";
    return "fail, " + db (-criterion.marginDb) + " " + unit + " beyond";
}
} // namespace

std::span<const DeliverySpec> knownDeliverySpecs() { return specs; }

const DeliverySpec* findDeliverySpec (const juce::String& name)
{
    for (const auto& spec : specs)
        if (name.equalsIgnoreCase (spec.name))
            return &spec;
    return nullptr;
}

juce::String deliverySpecNames()
{
    juce::StringArray names;
    for (const auto& spec : specs)
        names.add (spec.name);
    return names.joinIntoString (", ");
}

SpecVerdict judgeSpec (double integratedLufs, double maxTruePeakDbtp, const DeliverySpec& spec) noexcept
{
    SpecVerdict verdict;
    const bool hasLoudness = std::isfinite (integratedLufs);

    verdict.integrated.marginDb = hasLoudness ? spec.toleranceLu - std::abs (integratedLufs - spec.targetLufs)
                                              : -std::numeric_limits<double>::infinity();
    verdict.integrated.passed = verdict.integrated.marginDb >= -edgeSlack;

    // A silent file has no true peak to exceed the ceiling.
    verdict.truePeak.marginDb = std::isfinite (maxTruePeakDbtp) ? spec.maxTruePeakDbtp - maxTruePeakDbtp
                                                                : std::numeric_limits<double>::infinity();
    verdict.truePeak.passed = verdict.truePeak.marginDb >= -edgeSlack;
    verdict.passed = verdict.integrated.passed && verdict.truePeak.passed;

    if (hasLoudness)
    {
        const double toTarget = spec.targetLufs - integratedLufs;
        const double toCeiling = spec.maxTruePeakDbtp - maxTruePeakDbtp; // +infinity without a peak
        verdict.hasSuggestedGain = true;
        verdict.gainCappedByTruePeak = toTarget > toCeiling + edgeSlack;
        verdict.suggestedGainDb = verdict.gainCappedByTruePeak ? toCeiling : toTarget;
        // True peak scales with the gain: the oversampled signal is linear in the samples.
        verdict.integratedAfterGainLufs = integratedLufs + verdict.suggestedGainDb;
        verdict.truePeakAfterGainDbtp = maxTruePeakDbtp + verdict.suggestedGainDb;
        verdict.meetsTargetAfterGain =
            std::abs (verdict.integratedAfterGainLufs - spec.targetLufs) <= spec.toleranceLu + edgeSlack;
    }
    return verdict;
}

juce::String formatSpecSection (const SpecVerdict& verdict, double integratedLufs, double maxTruePeakDbtp,
                                const DeliverySpec& spec)
{
    const juce::String unit (spec.loudnessUnit);
    juce::String text;
    text << formatReportLine ("Spec", juce::String (spec.title) + ": " + (verdict.passed ? "pass" : "fail"));
    text << formatNestedLine ("Integrated", db (integratedLufs) + " " + unit + ", target "
                                                + formatTargetLufs (spec.targetLufs) + " +-"
                                                + formatNumber (spec.toleranceLu, 1, false)
                                                + " LU: " + marginText (verdict.integrated, "LU"));
    text << formatNestedLine ("Max true peak", db (maxTruePeakDbtp, true) + " dBTP, ceiling "
                                                   + formatNumber (spec.maxTruePeakDbtp, 1, true)
                                                   + " dBTP: " + marginText (verdict.truePeak, "dB"));

    if (!verdict.hasSuggestedGain)
        return text + formatNestedLine ("Suggested gain", "none: no integrated loudness (silent, or under 0.4 s)");

    auto gain = db (verdict.suggestedGainDb, true) + " dB";
    if (verdict.gainCappedByTruePeak)
    {
        gain << ", capped by the true-peak ceiling: " << db (verdict.integratedAfterGainLufs) << " " << unit
             << ", true peak " << db (verdict.truePeakAfterGainDbtp, true) << " dBTP";
        if (!verdict.meetsTargetAfterGain)
            gain << "; outside the tolerance without peak limiting";
    }
    else
    {
        gain << " to " << formatTargetLufs (spec.targetLufs) << " " << unit << ", true peak then "
             << db (verdict.truePeakAfterGainDbtp, true) << " dBTP";
    }
    return text + formatNestedLine ("Suggested gain", gain);
}

juce::String formatSpecJson (const SpecVerdict& verdict, const DeliverySpec& spec)
{
    juce::String out;
    out << "{ \"name\": " << jsonString (spec.name) << ", \"passed\": " << (verdict.passed ? "true" : "false")
        << ", \"integratedPassed\": " << (verdict.integrated.passed ? "true" : "false")
        << ", \"integratedMarginLu\": " << jsonNumber (verdict.integrated.marginDb, 2)
        << ", \"truePeakPassed\": " << (verdict.truePeak.passed ? "true" : "false")
        << ", \"truePeakMarginDb\": " << jsonNumber (verdict.truePeak.marginDb, 2) << ", \"suggestedGainDb\": "
        << (verdict.hasSuggestedGain ? jsonNumber (verdict.suggestedGainDb, 2) : juce::String ("null"))
        << ", \"gainCappedByTruePeak\": " << (verdict.gainCappedByTruePeak ? "true" : "false") << " }";
    return out;
}

juce::String formatSpecList()
{
    juce::String text ("Known delivery specs (--spec NAME):\n");
    for (const auto& spec : specs)
        text << "  " << juce::String (spec.name).paddedRight (' ', 14) << " " << formatTargetLufs (spec.targetLufs)
             << " " << spec.loudnessUnit << " +-" << formatNumber (spec.toleranceLu, 1, false)
             << " LU, true peak at most " << formatNumber (spec.maxTruePeakDbtp, 1, true) << " dBTP  (" << spec.source
             << ")\n";
    return text;
}

} // namespace vorlund::analyzer
