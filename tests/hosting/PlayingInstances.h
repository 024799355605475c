#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vorlund::hosting
{

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

// Every instance, one after another, on one audio thread, once per period of
// blockSize samples, with each period's start kept to the clock: a host
// playing its tracks in real time. Noise goes in; the instances must be
// prepared, and outlive this.
class PlayingInstances
{
public:
    PlayingInstances (Instances& played, double sampleRate, int blockSize)
        : instances (played), thread ([this, sampleRate, blockSize] { run (sampleRate, blockSize); })
    {
    }

    ~PlayingInstances()
    {
        running = false;
        thread.join();
    }

    int periodsPlayed() const noexcept { return periods; }
    int latePeriods() const noexcept { return late; }

private:
    void run (double sampleRate, int blockSize)
    {
        using Clock = std::chrono::steady_clock;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const auto period =
            std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto next = Clock::now();
        while (running)
        {
            for (auto& instance : instances)
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
                instance->processBlock (buffer, midi);
            }
            ++periods;
            next += period;
            if (Clock::now() > next)
                ++late;
            std::this_thread::sleep_until (next);
        }
    }

    Instances& instances;
    std::atomic<bool> running{ true };
    std::atomic<int> periods{ 0 }, late{ 0 };
    std::thread thread;
};

} // namespace vorlund::hosting
