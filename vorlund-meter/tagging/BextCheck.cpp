#include "tagging/BextCheck.h"

#include <cmath>

namespace vorlund::analyzer
{

namespace
{
// The claims are in hundredths; the measurement is not rounded.
constexpr double edgeSlack = 1.0e-9;
} // namespace

BextCheck checkBext (const BextClaims& claims, const AnalysisResult& measured, const DeliverySpec* spec)
{
    BextCheck check;
    check.hasChunk = claims.hasChunk;
    check.version = claims.version;

    const auto fields = bextLoudnessFields();
    const auto figures = bextFigures (measured);
    bool allPassed = true;
    for (std::size_t i = 0; i < bextFieldCount; ++i)
    {
        auto& field = check.fields[i];
        field.measured = figures[i];
        field.measuredFits = encodeBextValue (figures[i], fields[i]) != bextValueUnset;
        if (i == 0 && spec != nullptr)
            field.tolerance = std::max (bextCheckToleranceLu, spec->toleranceLu);
        if (check.hasLoudnessFields())
            field.claimed = decodeBextValue (claims.values[i], fields[i]);

        if (field.claimed.has_value())
            field.passed =
                field.measuredFits && std::abs (*field.claimed - field.measured) <= field.tolerance + edgeSlack;
        else
            field.passed = check.hasLoudnessFields() && !field.measuredFits;
        allPassed = allPassed && field.passed;
    }
    check.passed = check.hasLoudnessFields() && allPassed;
    return check;
}

} // namespace vorlund::analyzer
