// What a bext chunk claims, held against what was measured.
#include "SignalGenerators.h"
#include "tagging/BextCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlund::analyzer
{
namespace
{
using vorlund::test::minusInf;

AnalysisResult measured (double integrated, double range, double truePeak, double momentary, double shortTerm)
{
    AnalysisResult result;
    result.integratedLufs = integrated;
    result.loudnessRangeLu = range;
    result.maxTruePeakDbtp = truePeak;
    result.maxMomentaryLufs = momentary;
    result.maxShortTermLufs = shortTerm;
    return result;
}

BextClaims claims (int version, BextLoudness values) { return { true, version, values }; }

const auto mix = measured (-23.004, 6.5, -1.5, -18.2, -20.1);
const BextLoudness exact{ -2300, 650, -150, -1820, -2010 };
constexpr std::int16_t unset = bextValueUnset;

TEST (BextCheck, VerdictPerFieldAndForTheFile)
{
    const auto& ebu = *findDeliverySpec ("ebu-r128");
    const struct
    {
        const char* name;
        BextClaims claimed;
        AnalysisResult measurement;
        const DeliverySpec* spec;
        std::array<bool, bextFieldCount> fieldsPass;
        bool passes;
    } cases[] = {
        { "the measurement, rounded", claims (2, exact), mix, nullptr, { true, true, true, true, true }, true },
        { "0.1 off, the edge",
          claims (2, { -2310, 660, -140, -1810, -2020 }),
          mix,
          nullptr,
          { true, true, true, true, true },
          true },
        { "just beyond 0.1",
          claims (2, { -2311, 662, -139, -1808, -2023 }),
          mix,
          nullptr,
          { false, false, false, false, false },
          false },
        { "one field off",
          claims (2, { -2300, 650, -120, -1820, -2010 }),
          mix,
          nullptr,
          { true, true, false, true, true },
          false },
        // A delivery standard's tolerance for the integrated loudness widens that field only.
        { "0.4 off with EBU R 128",
          claims (2, { -2340, 650, -150, -1820, -2010 }),
          mix,
          &ebu,
          { true, true, true, true, true },
          true },
        { "0.6 off with EBU R 128",
          claims (2, { -2360, 650, -150, -1780, -2010 }),
          mix,
          &ebu,
          { false, true, true, false, true },
          false },
        { "a field left unset",
          claims (2, { unset, 650, -150, -1820, -2010 }),
          mix,
          nullptr,
          { false, true, true, true, true },
          false },
        { "a value out of range is no claim",
          claims (2, { -12000, 650, -150, -1820, -2010 }),
          mix,
          nullptr,
          { false, true, true, true, true },
          false },
        // Silence has no loudness to claim, and a field that claims none agrees.
        { "silence, unset",
          claims (2, { unset, 0, unset, unset, unset }),
          measured (minusInf, 0.0, minusInf, minusInf, minusInf),
          nullptr,
          { true, true, true, true, true },
          true },
        { "silence, claimed",
          claims (2, { -7000, 0, unset, unset, unset }),
          measured (minusInf, 0.0, minusInf, minusInf, minusInf),
          nullptr,
          { false, true, true, true, true },
          false },
        // Older chunks have no loudness fields, whatever those bytes hold.
        { "version 1", claims (1, exact), mix, nullptr, { false, false, false, false, false }, false },
        { "no chunk", BextClaims{}, mix, nullptr, { false, false, false, false, false }, false },
    };
    for (const auto& c : cases)
    {
        const auto check = checkBext (c.claimed, c.measurement, c.spec);
        EXPECT_EQ (check.passed, c.passes) << c.name;
        for (std::size_t i = 0; i < bextFieldCount; ++i)
            EXPECT_EQ (check.fields[i].passed, c.fieldsPass[i]) << c.name << ", " << bextLoudnessFields()[i].name;
    }
}

TEST (BextCheck, TolerancesAndClaimsAsReported)
{
    const auto check = checkBext (claims (2, { -2330, 650, unset, -1820, -2010 }), mix, findDeliverySpec ("atsc-a85"));
    EXPECT_DOUBLE_EQ (check.fields[0].tolerance, 2.0);
    EXPECT_DOUBLE_EQ (check.fields[1].tolerance, 0.1);
    EXPECT_DOUBLE_EQ (check.fields[2].tolerance, 0.1);
    EXPECT_EQ (check.fields[0].claimed, -23.3);
    EXPECT_EQ (check.fields[2].claimed, std::nullopt);
    EXPECT_DOUBLE_EQ (check.fields[2].measured, -1.5);
    EXPECT_TRUE (check.fields[2].measuredFits);
}

} // namespace
} // namespace vorlund::analyzer
