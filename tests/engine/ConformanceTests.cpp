#include "EngineHarness.h"

#include <gtest/gtest.h>

namespace vorlund::test
{
namespace
{

// EBU Tech 3341 cases that can be generated from their description: 1 kHz
// sines, the same signal on both channels.
struct LoudnessCase
{
    const char* name;
    std::vector<Segment> segments;
    int repeats;
    float expected;
    // Which readings must hit the expectation (within +-0.1 LU).
    bool momentaryAtEnd;
    bool shortTermAtEnd;
    bool integrated;
    // Every 100 ms from this time on, the reading must stay on the expectation.
    double momentaryConstantFrom;
    double shortTermConstantFrom;
};

struct Conformance
{
    LoudnessCase loudness;
    double sampleRate;
};

void PrintTo (const Conformance& c, std::ostream* os) { *os << c.loudness.name << " at " << c.sampleRate << " Hz"; }

class Tech3341LoudnessTest : public ::testing::TestWithParam<Conformance>
{
};

std::vector<Segment> repeated (const std::vector<Segment>& segments, int times)
{
    std::vector<Segment> all;

    for (int t = 0; t < times; ++t)
        all.insert (all.end(), segments.begin(), segments.end());

    return all;
}

TEST_P (Tech3341LoudnessTest, WithinTolerance)
{
    const auto& c = GetParam().loudness;
    const auto rate = GetParam().sampleRate;
    const auto programme = repeated (c.segments, c.repeats);
    EngineHarness h (rate, 2, 4096);
    const auto blockLength = h.engine.getLoudnessBlocks().getBlockLength();
    const RunOptions options{ .hostBlock = 4096, .cutAtLoudnessBlocks = true };

    h.run (toneSegments (rate, 1000.0, programme), samplesIn (rate, programme), options,
           [&] (std::int64_t position)
           {
               if (position % blockLength != 0)
                   return;

               const auto seconds = static_cast<double> (position) / rate;

               if (c.momentaryConstantFrom > 0.0 && seconds >= c.momentaryConstantFrom)
               {
                   ASSERT_NEAR (h.meters.momentaryLufs(), c.expected, 0.1) << seconds << " s";
               }

               if (c.shortTermConstantFrom > 0.0 && seconds >= c.shortTermConstantFrom)
               {
                   ASSERT_NEAR (h.meters.shortTermLufs(), c.expected, 0.1) << seconds << " s";
               }
           });

    if (c.momentaryAtEnd)
    {
        EXPECT_NEAR (h.meters.momentaryLufs(), c.expected, 0.1);
    }

    if (c.shortTermAtEnd)
    {
        EXPECT_NEAR (h.meters.shortTermLufs(), c.expected, 0.1);
    }

    if (c.integrated)
    {
        EXPECT_NEAR (h.meters.integratedLufs(), c.expected, 0.1);
    }
}

const LoudnessCase loudnessCases[] = {
    { "case1", { { 20.0, -23.0 } }, 1, -23.0f, true, true, true, 0.0, 0.0 },
    { "case2", { { 20.0, -33.0 } }, 1, -33.0f, true, true, true, 0.0, 0.0 },
    { "case3", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, 1, -23.0f, false, false, true, 0.0, 0.0 },
    { "case4",
      { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } },
      1,
      -23.0f,
      false,
      false,
      true,
      0.0,
      0.0 },
    { "case5", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, 1, -23.0f, false, false, true, 0.0, 0.0 },
    { "case9", { { 1.34, -20.0 }, { 1.66, -30.0 } }, 5, -23.0f, false, true, false, 0.0, 3.0 },
    { "case12", { { 0.18, -20.0 }, { 0.22, -30.0 } }, 25, -23.0f, true, false, false, 1.0, 0.0 },
};

std::vector<Conformance> loudnessConformance()
{
    std::vector<Conformance> all;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : loudnessCases)
            all.push_back ({ c, rate });

    return all;
}

INSTANTIATE_TEST_SUITE_P (Cases, Tech3341LoudnessTest, ::testing::ValuesIn (loudnessConformance()),
                          [] (const auto& row) {
                              return std::string (row.param.loudness.name) + "_"
                                     + std::to_string (static_cast<int> (row.param.sampleRate));
                          });

struct TruePeakCase
{
    const char* name;
    double divisor; // frequency = sample rate / divisor
    double amplitude;
    double phaseDegrees;
    float expectedDbtp;
    float samplePeakDb;
};

struct TruePeakConformance
{
    TruePeakCase truePeak;
    double sampleRate;
};

void PrintTo (const TruePeakConformance& c, std::ostream* os)
{
    *os << c.truePeak.name << " at " << c.sampleRate << " Hz";
}

class Tech3341TruePeakTest : public ::testing::TestWithParam<TruePeakConformance>
{
};

TEST_P (Tech3341TruePeakTest, WithinTolerance)
{
    const auto& c = GetParam().truePeak;
    const auto rate = GetParam().sampleRate;
    EngineHarness h (rate, 2, 512);
    // The description gives the steady sine; a generator that switched it on
    // mid-cycle would add an onset click with energy up to Nyquist, which the
    // steep half-band filters reconstruct with up to +0.7 dB of ringing.
    const auto tone = sine (rate, rate / c.divisor, c.amplitude, c.phaseDegrees * M_PI / 180.0);
    h.run (fadedIn (rate, 0.02, tone), static_cast<std::int64_t> (3.0 * rate));

    const auto hold = h.meters.truePeakHoldDb.load();
    EXPECT_LE (hold, c.expectedDbtp + 0.2f);
    EXPECT_GE (hold, c.expectedDbtp - 0.4f);
    EXPECT_NEAR (h.meters.peakDb (0), c.samplePeakDb, 0.05);
}

const TruePeakCase truePeakCases[] = {
    { "case15", 4.0, 0.5, 0.0, -6.0f, -6.02f },
    { "case16", 4.0, 0.5, 45.0, -6.0f, -9.03f },
    { "case17", 6.0, 0.5, 60.0, -6.0f, -7.27f },
    { "case18", 8.0, 0.5, 67.5, -6.0f, -6.72f },
    // Nothing in the path may clamp at full scale.
    { "case19", 4.0, 1.41, 45.0, 3.0f, -0.01f },
};

std::vector<TruePeakConformance> truePeakConformance()
{
    std::vector<TruePeakConformance> all;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : truePeakCases)
            all.push_back ({ c, rate });

    return all;
}

INSTANTIATE_TEST_SUITE_P (Cases, Tech3341TruePeakTest, ::testing::ValuesIn (truePeakConformance()),
                          [] (const auto& row) {
                              return std::string (row.param.truePeak.name) + "_"
                                     + std::to_string (static_cast<int> (row.param.sampleRate));
                          });

} // namespace
} // namespace vorlund::test
