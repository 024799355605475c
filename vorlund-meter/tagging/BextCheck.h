#pragma once

#include "measuring/AnalysisResult.h"
#include "reporting/DeliverySpecs.h"
#include "tagging/BextLoudness.h"

#include <array>
#include <optional>

namespace vorlund::analyzer
{

// How far a claimed value may lie from the measured one: 0.1 LU (0.1 dB for
// the true peak), or a delivery standard's tolerance for the integrated loudness
// where that is wider.
inline constexpr double bextCheckToleranceLu = 0.1;

struct BextFieldCheck
{
    std::optional<double> claimed; // nothing when the field is unset
    double measured = 0.0;         // -infinity for silence
    bool measuredFits = false;     // whether the field could carry the measured value
    double tolerance = bextCheckToleranceLu;
    bool passed = false;
};

// What a file's bext chunk claims about its loudness, held against what was
// measured. A file without a chunk, with one older than version 2 (which
// has no loudness fields) or with unset fields where a value was measured
// fails; an unset field passes only where the field could not carry the
// measurement either (silence, or a reading outside its range).
struct BextCheck
{
    bool hasChunk = false;
    int version = 0;
    std::array<BextFieldCheck, bextFieldCount> fields{};
    bool passed = false;

    bool hasLoudnessFields() const noexcept { return hasChunk && version >= bextLoudnessVersion; }
};

BextCheck checkBext (const BextClaims& claims, const AnalysisResult& measured, const DeliverySpec* spec = nullptr);

} // namespace vorlund::analyzer
