/*
 * Feeds NaN, infinities and the largest finite floats into the engine and checks that every meter
 * reading stays finite. For a single bad sample, two harnesses run in lock step, one getting the
 * bad value and the other a zero in its place, and their Readings must match after every host
 * block. The longer runs check that the meters recover after half a second of NaN and survive
 * extreme levels.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace vorlund::test
{
namespace
{

// Falls inside the sixth host block of 512 (2560 to 3071), so five ordinary blocks are compared
// first.
constexpr std::int64_t badIndex = 3000;

struct Readings
{
    // The size must match the list in of(): surplus elements would be zero in both harnesses and
    // compare equal unnoticed.
    float values[11];

    // A failure message gives only the index, which follows this order: 5 is momentaryLufs, for
    // example. Channel 1 is read on a mono bus too.
    static Readings of (const MeterSnapshot& m)
    {
        return { { m.rmsDb (0), m.rmsDb (1), m.peakDb (0), m.peakDb (1), m.correlation(), m.momentaryLufs(),
                   m.shortTermLufs(), m.integratedLufs(), m.truePeakDb.load(), m.truePeakHoldDb.load(),
                   static_cast<float> (m.overCount.load()) } };
    }
};

struct BadSampleCase
{
    const char* name;
    int numChannels;
    int channel;
    float value;
};

void PrintTo (const BadSampleCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteInputTest : public ::testing::TestWithParam<BadSampleCase>
{
};

// An upstream plug-in's NaN or infinity is measured as silence: the meters read
// exactly as if that sample were zero, recover by themselves, and the audio
// passes through untouched.
TEST_P (NonFiniteInputTest, IsMeasuredAsSilenceAndPassesThrough)
{
    const auto& c = GetParam();
    const auto tone = sine (testRate, 997.0, 0.5);
    // The inner lambda captures by copy, so the returned signal holds its own value, tone and
    // case.
    const auto withSample = [&] (float value)
    { return [=] (int ch, std::int64_t i) { return ch == c.channel && i == badIndex ? value : tone (ch, i); }; };

    EngineHarness bad (testRate, c.numChannels, 512);
    EngineHarness zero (testRate, c.numChannels, 512);
    const auto badSignal = withSample (c.value);
    bool outputUntouched = true;

    for (std::int64_t done = 0; done < static_cast<std::int64_t> (testRate); done += 512)
    {
        const auto& out = bad.processBlock (badSignal, 512);
        // Both engines must advance by the same block before they are compared.
        zero.processBlock (withSample (0.0f), 512);

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const auto expected = badSignal (ch, done + i);
                const auto actual = out.getSample (ch, i);
                // Compared as bytes because NaN never equals itself, even when it passed through
                // unchanged.
                outputUntouched = outputUntouched && std::memcmp (&expected, &actual, sizeof (float)) == 0;
            }

        const auto b = Readings::of (bad.meters);
        const auto z = Readings::of (zero.meters);

        for (std::size_t r = 0; r < std::size (b.values); ++r)
        {
            // Checked before the comparison, which two equal infinities would pass.
            ASSERT_TRUE (std::isfinite (b.values[r])) << "reading " << r << " at " << done;
            ASSERT_EQ (b.values[r], z.values[r]) << "reading " << r << " at " << done;
        }
    }

    EXPECT_TRUE (outputUntouched);
    // The tone's amplitude of 0.5 is -6.02 dB. By now the bad sample's block has left the 0.4 s
    // window.
    EXPECT_NEAR (bad.meters.momentaryLufs(), -6.02f, 0.05);
}

constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (
    Samples, NonFiniteInputTest,
    ::testing::Values (BadSampleCase{ "nanLeft", 2, 0, nan }, BadSampleCase{ "nanRight", 2, 1, nan },
                       BadSampleCase{ "infinityLeft", 2, 0, inf }, BadSampleCase{ "minusInfinityRight", 2, 1, -inf },
                       BadSampleCase{ "nanMonoBus", 1, 0, nan }, BadSampleCase{ "infinityMonoBus", 1, 0, inf }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (NonFiniteInput, WholeBlocksOfNanKeepEveryReadingFinite)
{
    EngineHarness h (testRate, 2, 512);
    h.run (sine (testRate, 997.0, 0.5), 24000);
    // Half a second of NaN outlasts the momentary window, which then holds nothing but measured
    // silence.
    h.run ([] (int, std::int64_t) { return nan; }, 24000);

    for (const auto value : Readings::of (h.meters).values)
        EXPECT_TRUE (std::isfinite (value));

    // Nothing was poisoned: the meters recover with the signal.
    h.run (sine (testRate, 997.0, 0.5), static_cast<std::int64_t> (4.0 * testRate));
    EXPECT_NEAR (h.meters.momentaryLufs(), -6.02f, 0.05);
    // A sine's RMS is its peak over the square root of 2: 0.354 here, or -9.03 dB.
    EXPECT_NEAR (h.meters.rmsDb (0), -9.03f, 0.05);
    EXPECT_NEAR (h.meters.truePeakDb.load(), -6.02f, 0.05);
}

TEST (NonFiniteInput, LargestFiniteSamplesKeepEveryReadingFinite)
{
    EngineHarness h (testRate, 2, 512);
    // The sign flips every three samples, and the right channel is the left inverted. These
    // squares overflow a float but fit in a double.
    const auto extreme = [] (int ch, std::int64_t i)
    {
        const auto big = std::numeric_limits<float>::max();
        return (i / 3 + ch) % 2 == 0 ? big : -big;
    };
    h.run (extreme, 24000);

    for (const auto value : Readings::of (h.meters).values)
        EXPECT_TRUE (std::isfinite (value));
}

} // namespace
} // namespace vorlund::test
