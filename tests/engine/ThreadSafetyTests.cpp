/*
 * Runs one thread that prepares and processes against another that reads the meters without pause,
 * with only the MeterSnapshot and a few atomics between them. The reader loops until the audio
 * thread sets audioDone, and both threads are joined before anything is asserted.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace vorlund::test
{
namespace
{

// The audio thread processes, and now and then prepares, while a reader thread
// (the editor's timer) calls every read-out and resets the hold. Run it under
// ThreadSanitizer (scripts/test-tsan.sh) to prove the sharing lock-free and
// race-free; here it also checks that every reading stays finite and in range.
TEST (ThreadSafety, AudioThreadAgainstAReaderThread)
{
    // The engine writes into this snapshot, so it is declared first and destroyed last.
    MeterSnapshot meters;
    MeteringEngine engine (meters);
    std::atomic<bool> audioDone{ false };
    std::atomic<long> readerPasses{ 0 };
    std::atomic<long> badReadings{ 0 };

    std::thread reader (
        [&]
        {
            while (!audioDone.load())
            {
                const float levels[] = { meters.rmsDb (0),        meters.rmsDb (1),        meters.peakDb (0),
                                         meters.peakDb (1),       meters.momentaryLufs(),  meters.shortTermLufs(),
                                         meters.integratedLufs(), meters.truePeakDb.load() };
                const auto correlation = meters.correlation();
                const auto hold = meters.truePeakHoldDb.load();
                const auto overs = meters.overCount.load();

                for (const auto level : levels)
                    if (!std::isfinite (level) || level < -100.7f)
                        ++badReadings;

                // Written as a negated range so that a NaN correlation, which fails both
                // comparisons, counts as bad.
                if (!(correlation >= -1.0f && correlation <= 1.0f) || !std::isfinite (hold) || overs < 0)
                    ++badReadings;

                // fetch_add returns the old count, so the hold is reset on passes 0, 7, 14 and so
                // on.
                if (readerPasses.fetch_add (1) % 7 == 0)
                    meters.resetPeakHold();
            }
        });

    std::thread audio (
        [&]
        {
            const double rates[] = { 48000.0, 44100.0, 96000.0 };
            std::mt19937 random (23);
            std::uniform_real_distribution<float> uniform (-1.1f, 1.1f);
            juce::AudioBuffer<float> buffer (2, 256);

            for (int round = 0; round < 6; ++round)
            {
                const auto numChannels = round % 3 == 2 ? 1 : 2;
                // The reader keeps going through this call. Each round changes the rate, and every
                // third one switches to mono.
                engine.prepare (rates[round % 3], 256, numChannels);

                // 300 blocks of 256 samples last 1.6 s at 48 kHz and 0.8 s at 96 kHz, enough in
                // each round for gating blocks to form.
                for (int block = 0; block < 300; ++block)
                {
                    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, 256);

                    for (int ch = 0; ch < numChannels; ++ch)
                        for (int i = 0; i < 256; ++i)
                            view.setSample (ch, i, uniform (random) * (block % 40 < 20 ? 1.0f : 0.05f));

                    LaneControls controls;
                    // The encoding changes every 50 blocks, which relies on 0, 1 and 2 being valid
                    // enumerators. The mute and solo cycles of 90 and 130 blocks drift against it,
                    // so the combinations vary.
                    controls.encoding = static_cast<Encoding> (block / 50 % 3);
                    controls.mute[0] = block % 90 > 60;
                    controls.solo[1] = block % 130 > 100;
                    engine.process (view, controls);
                }
            }

            audioDone.store (true);
        });

    // Both joins must come before the atomics go out of scope, since the threads hold references
    // to them.
    audio.join();
    reader.join();

    EXPECT_EQ (badReadings.load(), 0);
    EXPECT_GT (readerPasses.load(), 0);
}

} // namespace
} // namespace vorlund::test
