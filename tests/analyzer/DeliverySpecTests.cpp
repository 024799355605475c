// Delivery specs: the verdicts at the edges of their limits, the suggested
// gain and its true-peak cap, and what the built vorlund-meter makes of them.
#include "MeterBinary.h"
#include "TestSignals.h"

#include "reporting/DeliverySpecs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::HasSubstr;

constexpr double silence = -std::numeric_limits<double>::infinity();

const DeliverySpec& spec (const char* name)
{
    const auto* found = findDeliverySpec (name);
    EXPECT_NE (found, nullptr) << name;
    return *found;
}

TEST (DeliverySpecs, TheKnownSpecsCarryTheirPublishedFigures)
{
    const auto& ebu = spec ("ebu-r128");
    EXPECT_EQ (std::tuple (ebu.targetLufs, ebu.toleranceLu, ebu.maxTruePeakDbtp), std::tuple (-23.0, 0.5, -1.0));
    const auto& live = spec ("EBU-R128-Live");
    EXPECT_EQ (std::tuple (live.targetLufs, live.toleranceLu, live.maxTruePeakDbtp), std::tuple (-23.0, 1.0, -1.0));
    const auto& atsc = spec ("atsc-a85");
    EXPECT_EQ (std::tuple (atsc.targetLufs, atsc.toleranceLu, atsc.maxTruePeakDbtp), std::tuple (-24.0, 2.0, -2.0));
    EXPECT_EQ (findDeliverySpec ("spotify"), nullptr);
    for (const auto& known : knownDeliverySpecs())
        EXPECT_GT (juce::String (known.source).length(), 10) << known.name;
}

struct EdgeCase
{
    const char* spec;
    double integratedLufs;
    double maxTruePeakDbtp;
    bool integratedPasses;
    double integratedMargin;
    bool truePeakPasses;
    double truePeakMargin;
};

void PrintTo (const EdgeCase& c, std::ostream* os)
{
    *os << c.spec << " " << c.integratedLufs << " LUFS " << c.maxTruePeakDbtp << " dBTP";
}

class SpecEdges : public ::testing::TestWithParam<EdgeCase>
{
};

// A limit is met at its edge and missed a hundredth beyond it.
TEST_P (SpecEdges, VerdictAndMargin)
{
    const auto& c = GetParam();
    const auto verdict = judgeSpec (c.integratedLufs, c.maxTruePeakDbtp, spec (c.spec));
    EXPECT_EQ (verdict.integrated.passed, c.integratedPasses);
    EXPECT_NEAR (verdict.integrated.marginDb, c.integratedMargin, 1.0e-9);
    EXPECT_EQ (verdict.truePeak.passed, c.truePeakPasses);
    EXPECT_NEAR (verdict.truePeak.marginDb, c.truePeakMargin, 1.0e-9);
    EXPECT_EQ (verdict.passed, c.integratedPasses && c.truePeakPasses);
}

INSTANTIATE_TEST_SUITE_P (Limits, SpecEdges,
                          ::testing::Values (EdgeCase{ "ebu-r128", -22.5, -1.0, true, 0.0, true, 0.0 },
                                             EdgeCase{ "ebu-r128", -22.49, -0.99, false, -0.01, false, -0.01 },
                                             EdgeCase{ "ebu-r128", -23.5, -3.0, true, 0.0, true, 2.0 },
                                             EdgeCase{ "ebu-r128", -23.51, -3.0, false, -0.01, true, 2.0 },
                                             EdgeCase{ "ebu-r128", -23.0, -1.0, true, 0.5, true, 0.0 },
                                             EdgeCase{ "ebu-r128-live", -22.0, -1.0, true, 0.0, true, 0.0 },
                                             EdgeCase{ "ebu-r128-live", -21.99, -1.5, false, -0.01, true, 0.5 },
                                             EdgeCase{ "ebu-r128-live", -24.01, -1.5, false, -0.01, true, 0.5 },
                                             EdgeCase{ "atsc-a85", -22.0, -2.0, true, 0.0, true, 0.0 },
                                             EdgeCase{ "atsc-a85", -26.0, -1.99, true, 0.0, false, -0.01 },
                                             EdgeCase{ "atsc-a85", -26.01, -6.0, false, -0.01, true, 4.0 }));

TEST (DeliverySpecs, SuggestedGainReachesTheTargetUnlessThePeakCeilingComesFirst)
{
    const auto& ebu = spec ("ebu-r128");

    const auto up = judgeSpec (-26.0, -5.0, ebu);
    EXPECT_NEAR (up.suggestedGainDb, 3.0, 1.0e-9);
    EXPECT_FALSE (up.gainCappedByTruePeak);
    EXPECT_NEAR (up.truePeakAfterGainDbtp, -2.0, 1.0e-9);

    // The target reached with the true peak exactly at the ceiling: no cap.
    const auto edge = judgeSpec (-26.0, -4.0, ebu);
    EXPECT_NEAR (edge.suggestedGainDb, 3.0, 1.0e-9);
    EXPECT_FALSE (edge.gainCappedByTruePeak);

    // The ceiling comes first: within the tolerance still, or not.
    const auto capped = judgeSpec (-23.8, -1.5, ebu);
    EXPECT_TRUE (capped.gainCappedByTruePeak);
    EXPECT_NEAR (capped.suggestedGainDb, 0.5, 1.0e-9);
    EXPECT_NEAR (capped.truePeakAfterGainDbtp, -1.0, 1.0e-9);
    EXPECT_TRUE (capped.meetsTargetAfterGain); // -23.3 LUFS

    const auto limitingNeeded = judgeSpec (-26.0, -3.0, ebu);
    EXPECT_TRUE (limitingNeeded.gainCappedByTruePeak);
    EXPECT_NEAR (limitingNeeded.suggestedGainDb, 2.0, 1.0e-9);
    EXPECT_NEAR (limitingNeeded.integratedAfterGainLufs, -24.0, 1.0e-9);
    EXPECT_FALSE (limitingNeeded.meetsTargetAfterGain);

    // A loud master with overs comes down to the target and below the ceiling.
    const auto down = judgeSpec (-9.0, 0.8, ebu);
    EXPECT_NEAR (down.suggestedGainDb, -14.0, 1.0e-9);
    EXPECT_FALSE (down.gainCappedByTruePeak);

    // Already at the target but over the ceiling: the cap lowers it.
    const auto overs = judgeSpec (-23.0, 0.0, ebu);
    EXPECT_TRUE (overs.gainCappedByTruePeak);
    EXPECT_NEAR (overs.suggestedGainDb, -1.0, 1.0e-9);
    EXPECT_FALSE (overs.meetsTargetAfterGain); // -24 LUFS

    const auto silent = judgeSpec (silence, silence, ebu);
    EXPECT_FALSE (silent.passed);
    EXPECT_FALSE (silent.hasSuggestedGain);
    EXPECT_TRUE (silent.truePeak.passed);
}

// ---------------------------------------------------------------- the binary

class SpecBinary : public ::testing::Test
{
protected:
    std::string sineFile (double peakDbfs, double frequency = 997.0)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (10.0, peakDbfs, frequency).build();
        return writeAudioFile (folder.path(), "sine" + juce::String (peakDbfs) + "-" + juce::String (frequency), audio,
                               testRate, FileFormat::wav, true)
            .getFullPathName()
            .toStdString();
    }

    TemporaryFolder folder;
};

struct FileCase
{
    const char* name;
    const char* spec;
    double peakDbfs; // a 997 Hz stereo sine: its loudness and its true peak
    int exitCode;
    std::string line;
};

void PrintTo (const FileCase& c, std::ostream* os) { *os << c.name; }

class SpecFiles : public SpecBinary, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P (SpecFiles, JudgedAndExitWith1OnFailure)
{
    const auto& c = GetParam();
    const auto outcome = runMeterBinary ({ "--spec", c.spec, sineFile (c.peakDbfs) });
    EXPECT_EQ (outcome.exitCode, c.exitCode);
    EXPECT_THAT (outcome.out, HasSubstr (c.line));
    EXPECT_EQ (outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P (
    NearTheEdges, SpecFiles,
    ::testing::Values (
        FileCase{ "EbuJustInside", "ebu-r128", -22.55, 0, "target -23 +-0.5 LU: pass, 0.05 LU to spare" },
        FileCase{ "EbuJustOutside", "ebu-r128", -22.45, 1, "target -23 +-0.5 LU: fail, 0.05 LU beyond" },
        FileCase{ "EbuQuietEdge", "ebu-r128", -23.55, 1, "Spec              EBU R 128: fail" },
        FileCase{ "LiveWider", "ebu-r128-live", -22.05, 0, "Spec              EBU R 128, live programme: pass" },
        FileCase{ "AtscInside", "atsc-a85", -22.05, 0, "-22.05 LKFS, target -24 +-2.0 LU: pass, 0.05 LU to spare" },
        FileCase{ "AtscOutside", "atsc-a85", -21.95, 1, "fail, 0.05 LU beyond" },
        FileCase{ "PeakUnderCeiling", "ebu-r128-live", -1.05, 1, "ceiling -1.0 dBTP: pass, 0.05 dB to spare" },
        FileCase{ "PeakOverCeiling", "ebu-r128-live", -0.95, 1, "ceiling -1.0 dBTP: fail, 0.05 dB beyond" },
        FileCase{ "GainToTarget", "ebu-r128", -26.0, 1,
                  "Suggested gain  +3.00 dB to -23 LUFS, true peak then -23.00 dBTP" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A 10 Hz sine is weighted down by 24 dB: its true peak would pass the
// ceiling long before its loudness reached the target.
TEST_F (SpecBinary, TheReportSaysWhenTheCeilingCapsTheGain)
{
    const auto file = sineFile (-2.0, 10.0);
    const auto text = runMeterBinary ({ "--spec", "ebu-r128", file });
    EXPECT_EQ (text.exitCode, 1);
    EXPECT_THAT (text.out, HasSubstr ("Suggested gain  +1.00 dB, capped by the true-peak ceiling: "));
    EXPECT_THAT (text.out, HasSubstr ("true peak -1.00 dBTP; outside the tolerance without peak limiting"));

    const auto json = runMeterBinary ({ "--spec", "ebu-r128", "--json", file });
    const auto document = juce::JSON::parse (juce::String (json.out));
    const auto& entry = document["files"][0];
    const auto& verdict = entry["spec"];
    EXPECT_EQ (verdict["name"].toString(), "ebu-r128");
    EXPECT_FALSE (static_cast<bool> (verdict["passed"]));
    EXPECT_TRUE (static_cast<bool> (verdict["gainCappedByTruePeak"]));
    EXPECT_NEAR (static_cast<double> (verdict["suggestedGainDb"]),
                 -1.0 - static_cast<double> (entry["maxTruePeakDbtp"]), 0.011);
    EXPECT_DOUBLE_EQ (static_cast<double> (document["target"]["lufs"]), -23.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (document["target"]["toleranceLu"]), 0.5);
}

TEST_F (SpecBinary, ListAndUsage)
{
    const auto list = runMeterBinary ({ "--list-specs" });
    EXPECT_EQ (list.exitCode, 0);
    EXPECT_THAT (list.out, HasSubstr ("  ebu-r128       -23 LUFS +-0.5 LU, true peak at most -1.0 dBTP  (EBU R 128"));
    EXPECT_THAT (list.out, HasSubstr ("  atsc-a85       -24 LKFS +-2.0 LU, true peak at most -2.0 dBTP  (ATSC A/85"));

    const auto unknown = runMeterBinary ({ "--spec", "youtube", sineFile (-23.0) });
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_THAT (unknown.err, HasSubstr ("unknown delivery spec 'youtube'; known: ebu-r128, ebu-r128-live, atsc-a85"));

    const auto withTarget = runMeterBinary ({ "--spec", "ebu-r128", "--target", "-14", sineFile (-23.0) });
    EXPECT_EQ (withTarget.exitCode, 2);
    EXPECT_THAT (withTarget.err, HasSubstr ("--spec sets the target and tolerance"));
}

} // namespace
} // namespace vorlund::analyzer
