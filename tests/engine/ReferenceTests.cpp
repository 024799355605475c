/*
 * Compares the engine's loudness and true peak with libebur128 on tones, noise, level steps and
 * bursts, at three sample rates in mono and stereo. For every host block the harness processes, a
 * callback passes the same buffer to the reference meter, and both are read at each 100 ms
 * boundary. The cases are built from a table of signal factories crossed with rates and channel
 * counts.
 */
#include "EngineHarness.h"
#include "ReferenceMeter.h"

#include <gtest/gtest.h>

namespace vorlund::test
{
namespace
{

// Within 0.01 LU; a reading at or below the engine's -100 floor counts as the floor.
void expectSameLoudness (float ours, double reference, const char* what, double seconds)
{
    // A reference of minus infinity, as for silence, also lands here, where a difference could not
    // be taken. A NaN reference fails the test, because it takes the other branch and is near
    // nothing.
    if (reference <= -100.0)
        EXPECT_LE (ours, -99.99f) << what << " at " << seconds << " s, reference " << reference;
    else
        EXPECT_NEAR (ours, reference, 0.01) << what << " at " << seconds << " s";
}

struct SignalCase
{
    const char* name;
    double seconds;
    // True peak is compared only when this is set. Near the Nyquist frequency the value between
    // samples depends strongly on the interpolation filter, so two meters may rightly differ
    // there.
    bool bandLimited;
    // Called in the test body, so the signal is generated for the rate and channel count of the
    // running case and not while the case list is built.
    std::function<Signal (double rate, int channels)> make;
};

struct ReferenceCase
{
    SignalCase signal;
    double sampleRate;
    int numChannels;
};

void PrintTo (const ReferenceCase& c, std::ostream* os)
{
    *os << c.signal.name << " at " << c.sampleRate << " Hz, " << c.numChannels << " channel(s)";
}

class ReferenceTest : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (ReferenceTest, LoudnessAndTruePeakAgreeWithLibebur128)
{
    const auto& c = GetParam();
    const auto rate = c.sampleRate;
    const auto signal = c.signal.make (rate, c.numChannels);
    EngineHarness h (rate, c.numChannels, 1000);
    // libebur128 as an independent meter, fed the same lanes.
    ReferenceMeter reference (rate, c.numChannels);
    // Depends on the rate: 4410 samples at 44.1 kHz, so host blocks of 1000 are cut to 410 before
    // each boundary.
    const auto blockLength = h.engine.getLoudnessBlocks().getBlockLength();
    int momentaryChecks = 0, shortTermChecks = 0;

    // Odd host blocks, cut at every 100 ms boundary so that both meters are read there.
    h.run (signal, std::llround (c.signal.seconds * rate), { .hostBlock = 1000, .cutAtLoudnessBlocks = true },
           [&] (std::int64_t position)
           {
               // Has to come before the early return, or the reference would miss the audio
               // between boundaries.
               reference.add (h.buffer, 0, h.buffer.getNumSamples());

               if (position % blockLength != 0)
                   return;

               const auto blocks = position / blockLength;
               const auto seconds = static_cast<double> (position) / rate;

               // Until four blocks have closed the engine averages over a shorter window, so the
               // comparison starts once the 400 ms are full. The short-term check waits for 30
               // blocks, or 3 s, for the same reason.
               if (blocks >= 4)
               {
                   expectSameLoudness (h.meters.momentaryLufs(), reference.momentaryLufs(), "momentary", seconds);
                   expectSameLoudness (h.meters.integratedLufs(), reference.integratedLufs(), "integrated", seconds);
                   ++momentaryChecks;
               }

               if (blocks >= 30)
               {
                   expectSameLoudness (h.meters.shortTermLufs(), reference.shortTermLufs(), "short-term", seconds);
                   ++shortTermChecks;
               }
           });

    // Without these counts a run in which no boundary was hit would pass with nothing compared.
    EXPECT_GT (momentaryChecks, 0);
    EXPECT_GT (shortTermChecks, 0);
    expectSameLoudness (h.meters.integratedLufs(), reference.integratedLufs(), "integrated", c.signal.seconds);

    if (c.signal.bandLimited)
    {
        EXPECT_NEAR (h.meters.truePeakHoldDb.load(), reference.truePeakDbtp(), 0.5);
    }
}

Signal twoTones (double rate, int channels)
{
    // Different on each lane when there are two.
    const auto left = sine (rate, 997.0, dbToGain (-20.0));
    const auto right = sine (rate, 3000.0, dbToGain (-26.0));
    return [=] (int ch, std::int64_t i) { return ch == 0 || channels == 1 ? left (0, i) : right (0, i); };
}

// The seconds field must match the segments a factory builds: four steps of 4 s make 16, six
// bursts of 1.0 + 1.5 s make 15, and six of 0.7 + 1.3 s make 12.
const SignalCase signalCases[] = {
    { "sines", 8.0, true, twoTones },
    { "lowSine", 6.0, true, [] (double rate, int) { return sine (rate, 60.0, dbToGain (-10.0)); } },
    { "highSine", 6.0, true, [] (double rate, int) { return sine (rate, 9000.0, dbToGain (-12.0), 0.3); } },
    { "whiteNoise", 8.0, false, [] (double rate, int channels) { return whiteNoise (rate, 8.0, 0.3, 101, channels); } },
    { "pinkNoise", 8.0, false, [] (double rate, int channels) { return pinkNoise (rate, 8.0, 0.5, 102, channels); } },
    { "bandLimitedNoise", 8.0, true,
      [] (double rate, int channels) { return bandLimitedNoise (rate, 8.0, 0.2, 6000.0, 103, channels); } },
    { "levelSteps", 16.0, false,
      [] (double rate, int channels)
      {
          return gainSegments (rate, pinkNoise (rate, 16.0, 0.5, 104, channels),
                               { { 4.0, 0.0 }, { 4.0, -15.0 }, { 4.0, -6.0 }, { 4.0, -30.0 } });
      } },
    { "noiseBurstsWithSilenceGaps", 15.0, false,
      [] (double rate, int channels)
      {
          std::vector<Segment> bursts;

          for (int i = 0; i < 6; ++i)
              bursts.insert (bursts.end(), { { 1.0, -3.0 }, { 1.5, -1000.0 } });

          return gainSegments (rate, whiteNoise (rate, 15.0, 0.5, 105, channels), bursts);
      } },
    { "toneBurstsWithSilenceGaps", 12.0, true,
      [] (double rate, int)
      {
          std::vector<Segment> bursts;

          for (int i = 0; i < 6; ++i)
              bursts.insert (bursts.end(), { { 0.7, -1.0 - 3.0 * i }, { 1.3, -1000.0 } });

          return gainSegments (rate, sine (rate, 1500.0, 1.0), bursts);
      } },
};

// Nine signals, three rates and two channel counts give 54 cases.
std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> all;

    for (const auto& signal : signalCases)
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
            for (const int channels : { 1, 2 })
                all.push_back ({ signal, rate, channels });

    return all;
}

INSTANTIATE_TEST_SUITE_P (Signals, ReferenceTest, ::testing::ValuesIn (referenceCases()),
                          [] (const auto& row)
                          {
                              // GoogleTest needs unique names of letters, digits and underscores.
                              // The cast to int avoids the decimal point that to_string writes for
                              // a double, giving names such as sines_44100_mono.
                              return std::string (row.param.signal.name) + "_"
                                     + std::to_string (static_cast<int> (row.param.sampleRate))
                                     + (row.param.numChannels == 1 ? "_mono" : "_stereo");
                          });

} // namespace
} // namespace vorlund::test
