#include "engine/Levels.h"
#include "engine/MeteringEngine.h"
#include "engine/SimdTargets.h"

#include "BenchmarkMain.h"
#include "CpuTimeReporter.h"
#include "Libebur128Timing.h"
#include "MeasuringCoreTiming.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int sourceFrames = 10 * 48000;
// The sizes looked up for the comparison table. They must match the Arg values at the
// registrations below, because a size without a result gets no row.
const std::vector<int> blockSizes{ 64, 512, 4096 };

// Ten seconds of stereo programme-like noise (pink-ish, -18 dBFS RMS region).
const juce::AudioBuffer<float>& source()
{
    // Built on first use and then shared by the benchmarks. The fixed seed gives them the same
    // noise each time.
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, sourceFrames);
        std::mt19937 random (42);
        std::normal_distribution<float> normal (0.0f, 1.0f);

        for (int ch = 0; ch < 2; ++ch)
        {
            float low = 0.0f;

            for (int i = 0; i < sourceFrames; ++i)
            {
                // A one-pole low-pass gives the noise its heavier bass. Its output has a deviation
                // of about 0.1, so 0.6 of it adds 0.06 to the 0.08 of white noise; together that
                // is about 0.1 RMS, or -20 dBFS.
                low = 0.98f * low + 0.02f * normal (random);
                b.setSample (ch, i, 0.08f * normal (random) + 0.6f * low);
            }
        }

        return b;
    }();
    return buffer;
}

const std::vector<float>& interleavedSource()
{
    static const std::vector<float> frames = []
    {
        std::vector<float> f (2 * static_cast<std::size_t> (sourceFrames));

        for (int i = 0; i < sourceFrames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                f[static_cast<std::size_t> (2 * i + ch)] = source().getSample (ch, i);

        return f;
    }();
    return frames;
}

// 7.1.4 (L R C LFE Ls Rs Lrs Rrs Ltf Rtf Ltb Rtb): each channel the stereo
// noise of its side, started at a point of its own so that none repeats
// another; the LFE left out of loudness, as libebur128's map does it.
constexpr int surroundChannels = 12;
constexpr double surroundWeights[surroundChannels] = { 1.0, 1.0, 1.0, 0.0, 1.41, 1.41, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
constexpr int libebur128SurroundMap[surroundChannels] = { EBUR128_LEFT,  EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED,
                                                          EBUR128_Mp090, EBUR128_Mm090, EBUR128_Mp135,  EBUR128_Mm135,
                                                          EBUR128_Up045, EBUR128_Um045, EBUR128_Up135,  EBUR128_Um135 };

const juce::AudioBuffer<float>& surroundSource()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (surroundChannels, sourceFrames);

        for (int ch = 0; ch < surroundChannels; ++ch)
            for (int i = 0; i < sourceFrames; ++i)
                b.setSample (ch, i, source().getSample (ch % 2, (i + 9973 * ch) % sourceFrames));

        return b;
    }();
    return buffer;
}

const std::vector<float>& interleavedSurroundSource()
{
    static const std::vector<float> frames = []
    {
        std::vector<float> f (surroundChannels * static_cast<std::size_t> (sourceFrames));

        for (int i = 0; i < sourceFrames; ++i)
            for (int ch = 0; ch < surroundChannels; ++ch)
                f[static_cast<std::size_t> (surroundChannels * i + ch)] = surroundSource().getSample (ch, i);

        return f;
    }();
    return frames;
}

// The measuring core on 7.1.4: momentary, short-term, integrated and true
// peak of every channel.
void coreSurround714 (benchmark::State& state)
{
    vorlund::bench::timeMeasuringCore (state, surroundSource().getArrayOfReadPointers(), surroundChannels, sourceFrames,
                                       static_cast<int> (state.range (0)), sampleRate, surroundWeights);
}

void libebur128Surround714 (benchmark::State& state)
{
    vorlund::bench::timeLibebur128 (state, interleavedSurroundSource().data(), surroundChannels, sourceFrames,
                                    static_cast<int> (state.range (0)), sampleRate, libebur128SurroundMap);
}

// The engine measures levels, correlation, momentary, short-term, integrated
// and true peak, and routes the lanes (pass-through here).
void engineStereo48k (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    vorlund::MeterSnapshot meters;
    vorlund::MeteringEngine engine (meters);
    engine.prepare (sampleRate, blockSize, 2);
    const vorlund::LaneControls controls;
    // The engine gets writable pointers straight into the shared source, which spares a copy in
    // the timed loop. This relies on the pass-through routing: changed samples would be heard by
    // the benchmarks that follow.
    auto& input = const_cast<juce::AudioBuffer<float>&> (source());
    int start = 0;

    for (auto _ : state)
    {
        float* channels[] = { input.getWritePointer (0, start), input.getWritePointer (1, start) };
        juce::AudioBuffer<float> block (channels, 2, blockSize);
        engine.process (block, controls);
        // The remainder keeps start below sourceFrames - blockSize, so a whole block always fits.
        // With 4096 frames the modulus is 475904: after 475136 the next start would be 479232,
        // which wraps to 3328, so the second pass cuts the blocks at other places.
        start = (start + blockSize) % (sourceFrames - blockSize);
    }

    benchmark::DoNotOptimize (meters.integratedLufs());
    // Items are sample frames; a left and right pair counts once.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// The true-peak detector alone (4x oversampling and scan), the bulk of the engine's cost.
void truePeakStereo48k (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    vorlund::MeterSnapshot meters;
    vorlund::TruePeakDetector detector;
    detector.prepare (2, blockSize);
    auto& input = const_cast<juce::AudioBuffer<float>&> (source());
    int start = 0;

    for (auto _ : state)
    {
        float* channels[] = { input.getWritePointer (0, start), input.getWritePointer (1, start) };
        const juce::AudioBuffer<float> block (channels, 2, blockSize);
        // The snapshot only receives the detector's result here, and no other engine work is
        // timed.
        detector.measure (block, meters);
        start = (start + blockSize) % (sourceFrames - blockSize);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// The same measurement with juce::dsp::Oversampling and the same two stages, as
// the detector once did it: copy with non-finite samples zeroed, up-sample,
// scan for the peak.
void juceOversamplingTruePeakStereo48k (benchmark::State& state)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    const auto blockSize = static_cast<int> (state.range (0));
    Oversampling oversampler (2);
    oversampler.clearOversamplingStages();
    // Each stage doubles the rate, giving 4x in all. The first pair of numbers shapes the
    // up-sampling filter and the second the down-sampling one, which is never run here.
    oversampler.addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler.addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.1f, -80.0f, 0.12f, -65.0f);
    oversampler.initProcessing (static_cast<size_t> (blockSize));
    juce::AudioBuffer<float> finiteCopy (2, blockSize);
    const auto& input = source();
    int start = 0;

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* in = input.getReadPointer (channel, start);
            auto* out = finiteCopy.getWritePointer (channel);

            // The copy is part of the timed work, since it belongs to the measurement being
            // compared.
            for (int i = 0; i < blockSize; ++i)
                out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
        }

        const auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (finiteCopy));
        float peak = 0.0f;

        for (size_t channel = 0; channel < up.getNumChannels(); ++channel)
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                peak = std::max (peak, std::abs (up.getSample ((int) channel, (int) i)));

        // Without a visible use of the peak, the compiler could drop the scan and the time would
        // mean nothing.
        benchmark::DoNotOptimize (peak);
        start = (start + blockSize) % (sourceFrames - blockSize);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// libebur128 measuring momentary, short-term, integrated and true peak.
void libebur128Stereo48k (benchmark::State& state)
{
    vorlund::bench::timeLibebur128 (state, interleavedSource().data(), 2, sourceFrames,
                                    static_cast<int> (state.range (0)), sampleRate);
}

// One integrated read-out over a full hour of gating blocks (36000 entries).
void integratedLufsFullHistory (benchmark::State& state)
{
    vorlund::MeterSnapshot meters;
    vorlund::MeteringEngine engine (meters);
    engine.prepare (sampleRate, 512, 2);

    // A programme wandering between -60 and -8 LUFS, with some silence.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> lufs (-60.0, -8.0);

    for (std::size_t i = 0; i < meters.gateHistory.size(); ++i)
        meters.gateHistory[i] = i % 97 < 5 ? 0.0 : vorlund::lufsToPower (lufs (random));

    meters.gateHistoryCount.store (vorlund::MeterSnapshot::gateHistoryCapacity);

    for (auto _ : state)
        benchmark::DoNotOptimize (meters.integratedLufs());
}

BENCHMARK (juceOversamplingTruePeakStereo48k)->Arg (64)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (libebur128Stereo48k)->Arg (64)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (libebur128Surround714)->Arg (64)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (integratedLufsFullHistory)->Unit (benchmark::kMicrosecond);

// Our benchmarks once for each vector target this processor runs, named
// after it ("engineStereo48k/AVX2"), the kernels held to that target while
// the benchmark runs.
void registerPerTarget (const char* name, void (*function) (benchmark::State&))
{
    for (const auto target : vorlund::simd::availableTargets())
    {
        const auto targetName = vorlund::simd::targetName (target);
        benchmark::RegisterBenchmark ((std::string (name) + "/" + targetName).c_str(),
                                      [function, target] (benchmark::State& state)
                                      {
                                          vorlund::simd::forceTarget (target);
                                          function (state);
                                          vorlund::simd::allowAllTargets();
                                      })
            ->Arg (64)
            ->Arg (512)
            ->Arg (4096)
            ->Unit (benchmark::kMicrosecond);
    }
}

// The console report, followed by the engine beside libebur128 per block size.
class RatioReporter : public vorlund::bench::CpuTimeReporter
{
public:
    void Finalize() override
    {
        CpuTimeReporter::Finalize();

        for (const auto target : vorlund::simd::availableTargets())
        {
            const auto name = vorlund::simd::targetName (target);
            std::printf ("\n== Our kernels on %s ==\n", name.c_str());
            printComparison ("Stereo 48 kHz (the engine measures more: levels, correlation, routing)", "engine",
                             "engineStereo48k/" + name, "libebur128", "libebur128Stereo48k");
            printComparison ("The true-peak stage alone (4x up-sampling and peak scan)", "true peak",
                             "truePeakStereo48k/" + name, "with juce::dsp::Oversampling",
                             "juceOversamplingTruePeakStereo48k");
            printComparison ("7.1.4 at 48 kHz (12 channels, the LFE left out of loudness)", "measuring core",
                             "coreSurround714/" + name, "libebur128", "libebur128Surround714");
        }
    }

private:
    // One line per block size: both CPU times per sample frame, and how many
    // times faster ours is.
    void printComparison (const char* title, const std::string& ours, const std::string& oursBenchmark,
                          const std::string& reference, const std::string& referenceBenchmark) const
    {
        std::printf ("\n%s, CPU time per sample frame:\n", title);
        std::printf ("%8s %16s %32s %12s\n", "block", (ours + " ns").c_str(), (reference + " ns").c_str(), "speed-up");

        for (const auto size : blockSizes)
        {
            const auto oursNs = find (oursBenchmark, size);
            const auto referenceNs = find (referenceBenchmark, size);

            // A benchmark left out by a filter reads as 0, which drops the row and also prevents a
            // division by zero. With 10 ns for ours and 25 ns for the reference, the row shows
            // 2.50x.
            if (oursNs > 0.0 && referenceNs > 0.0)
                std::printf ("%8d %16.2f %32.2f %11.2fx\n", size, oursNs, referenceNs, referenceNs / oursNs);
        }
    }

    // Nanoseconds per sample frame, or 0 when the benchmark did not run.
    double find (const std::string& name, int blockSize) const
    {
        return 1.0e3 * microsecondsPerIteration (name + "/" + std::to_string (blockSize)) / blockSize;
    }
};

} // namespace

int main (int argc, char** argv)
{
    registerPerTarget ("engineStereo48k", engineStereo48k);
    registerPerTarget ("truePeakStereo48k", truePeakStereo48k);
    registerPerTarget ("coreSurround714", coreSurround714);
    return vorlund::bench::runBenchmarks<RatioReporter> (argc, argv);
}
