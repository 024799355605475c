/*
 * Drives the engine with random audio and counts heap use around processing and the meter
 * read-outs, for mono and stereo. The counts are summed over thousands of blocks of varying length
 * and routing, and checked after the last one. A second test makes the counter observe known
 * allocations, so that a zero from the first one carries meaning.
 */
#include "AllocationCounter.h"
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace vorlund::test
{
namespace
{

// Every combination of encoding, mutes and solos, in a fixed order.
std::vector<LaneControls> allControls()
{
    std::vector<LaneControls> all;

    // Three encodings times sixteen switch patterns give 48 entries. Bits 0 and 1 mute the lanes
    // and bits 2 and 3 solo them, so pattern 5 mutes and solos lane 0.
    for (const auto encoding : { Encoding::stereo, Encoding::midSide, Encoding::mono })
        for (int switches = 0; switches < 16; ++switches)
        {
            LaneControls c;
            c.encoding = encoding;
            c.mute[0] = (switches & 1) != 0;
            c.mute[1] = (switches & 2) != 0;
            c.solo[0] = (switches & 4) != 0;
            c.solo[1] = (switches & 8) != 0;
            all.push_back (c);
        }

    return all;
}

class RealtimeTest : public ::testing::TestWithParam<int>
{
};

TEST_P (RealtimeTest, ProcessAndReadOutsNeverTouchTheHeap)
{
    const auto numChannels = GetParam();
    MeterSnapshot meters;
    MeteringEngine engine (meters);

    // Input with overs, a NaN and an infinity; blocks shorter, equal and
    // longer than the prepared maximum, and empty ones.
    constexpr int sourceLength = 1 << 15;
    juce::AudioBuffer<float> source (numChannels, sourceLength);
    std::mt19937 random (17);
    std::uniform_real_distribution<float> uniform (-1.2f, 1.2f);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < sourceLength; ++i)
            source.setSample (ch, i, uniform (random));

    source.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    source.setSample (numChannels - 1, 2000, std::numeric_limits<float>::infinity());

    const int lengths[] = { 512, 0, 64, 511, 1, 2048, 300 };
    const auto controls = allControls();
    // Sized for the longest entry in lengths; a longer one would need this buffer and the start
    // offset below to grow with it.
    juce::AudioBuffer<float> work (numChannels, 2048);
    long allocations = 0, frees = 0, blocks = 0;
    float readings = 0.0f;

    const auto playFor = [&] (int numBlocks)
    {
        // blocks keeps counting across both calls of playFor, so the second run continues through
        // the lengths and controls where the first stopped.
        for (int b = 0; b < numBlocks; ++b, ++blocks)
        {
            const auto length = lengths[static_cast<std::size_t> (blocks) % std::size (lengths)];
            // Taking the remainder by sourceLength - 2048 keeps even the longest copy inside the
            // source.
            const auto start = static_cast<int> ((blocks * 997) % (sourceLength - 2048));

            for (int ch = 0; ch < numChannels; ++ch)
                work.copyFrom (ch, 0, source, ch, start, length);

            juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, length);
            // Each control set lasts five blocks, so all 48 come round every 240 blocks, many
            // times in a run of 3000.
            const auto& control =
                controls[static_cast<std::size_t> ((blocks / 5) % static_cast<long> (controls.size()))];

            // Opened only after the buffers are set up, so that the test's own work is not
            // counted.
            ScopedAllocationCounter counter;
            engine.process (block, control);
            // One non-finite reading makes the whole sum non-finite, which lets a single check at
            // the end cover every block.
            readings += meters.rmsDb (0) + meters.rmsDb (1) + meters.peakDb (0) + meters.peakDb (1)
                        + meters.correlation() + meters.momentaryLufs() + meters.shortTermLufs()
                        + meters.integratedLufs();

            if (b % 50 == 0)
                meters.resetPeakHold();

            allocations += counter.allocations();
            frees += counter.frees();
        }
    };

    engine.prepare (48000.0, 512, numChannels);
    playFor (3000);
    // Preparing lies outside the counted scope, so it is free to allocate.
    engine.prepare (44100.0, 1024, numChannels);
    playFor (3000);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_TRUE (std::isfinite (readings));
    // The run really went through the measuring and routing paths.
    EXPECT_GT (meters.gateHistoryCount.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Layouts, RealtimeTest, ::testing::Values (1, 2),
                          [] (const auto& row) { return row.param == 1 ? "mono" : "stereo"; });

// The counter itself must see an allocation, or the test above proves nothing.
TEST (AllocationCounter, SeesOperatorNewAndTheCAllocator)
{
    long viaNew = 0, viaMalloc = 0;
    {
        ScopedAllocationCounter counter;
        auto* p = ::operator new (16);
        // Tells the optimiser that the pointer is used, so it cannot drop the allocation as dead
        // code.
        asm volatile("" : : "r"(p) : "memory");
        ::operator delete (p);
        viaNew = counter.allocations();
    }
    {
        ScopedAllocationCounter counter;
        juce::HeapBlock<float> block (64);
        asm volatile("" : : "r"(block.get()) : "memory");
        viaMalloc = counter.allocations();
    }
    // The expected value of 1 also means operator new may not be counted twice if it calls malloc
    // itself.
    EXPECT_EQ (viaNew, 1);
    EXPECT_EQ (viaMalloc, 1);
}

} // namespace
} // namespace vorlund::test
