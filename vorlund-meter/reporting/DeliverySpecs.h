#pragma once

#include <juce_core/juce_core.h>

#include <span>

namespace vorlund::analyzer
{

// A published delivery standard: integrated loudness within a tolerance
// of a target, and a ceiling for the maximum true peak.
struct DeliverySpec
{
    const char* name;         // as given to --spec
    const char* title;        // as the report names it
    const char* loudnessUnit; // the delivery standard's own name for LUFS ("LKFS" for ATSC)
    double targetLufs;
    double toleranceLu; // met when |integrated - target| <= tolerance
    double maxTruePeakDbtp;
    const char* source;
};

std::span<const DeliverySpec> knownDeliverySpecs();

// By name, in any case; null when unknown.
const DeliverySpec* findDeliverySpec (const juce::String& name);

// "ebu-r128, ebu-r128-live, atsc-a85"
juce::String deliverySpecNames();

struct SpecVerdict
{
    struct Criterion
    {
        bool passed = false;
        double marginDb = 0.0; // how far inside the limit; negative beyond it, -infinity for silence
    };

    Criterion integrated;
    Criterion truePeak;
    bool passed = false;

    // The gain that brings integrated loudness to the target, lowered where
    // the true peak would pass the ceiling; none for silence.
    bool hasSuggestedGain = false;
    double suggestedGainDb = 0.0;
    bool gainCappedByTruePeak = false;
    double integratedAfterGainLufs = 0.0;
    double truePeakAfterGainDbtp = 0.0;
    bool meetsTargetAfterGain = false;
};

SpecVerdict judgeSpec (double integratedLufs, double maxTruePeakDbtp, const DeliverySpec& spec) noexcept;

// The report's lines for the delivery standard, indented like its other lines.
juce::String formatSpecSection (const SpecVerdict& verdict, double integratedLufs, double maxTruePeakDbtp,
                                const DeliverySpec& spec);

// One JSON object.
juce::String formatSpecJson (const SpecVerdict& verdict, const DeliverySpec& spec);

// The table of --list-specs.
juce::String formatSpecList();

} // namespace vorlund::analyzer
