#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vorlund::test
{

// A host's audio thread: blocks of noise through every processor, one after
// another, once per period of blockSize samples, each period's start kept to
// the clock, from construction to destruction. The processors must be
// prepared, and outlive this.
class PlayingProcessors
{
public:
    PlayingProcessors (std::vector<juce::AudioProcessor*> played, double sampleRate, int blockSize)
        : processors (std::move (played)), thread ([this, sampleRate, blockSize] { play (sampleRate, blockSize); })
    {
    }

    PlayingProcessors (juce::AudioProcessor& processor, double sampleRate, int blockSize)
        : PlayingProcessors (std::vector<juce::AudioProcessor*>{ &processor }, sampleRate, blockSize)
    {
    }

    template <typename Processor>
    PlayingProcessors (const std::vector<std::unique_ptr<Processor>>& owned, double sampleRate, int blockSize)
        : PlayingProcessors (pointersTo (owned), sampleRate, blockSize)
    {
    }

    ~PlayingProcessors()
    {
        running = false;
        thread.join();
    }

    int periodsPlayed() const noexcept { return periods; }
    int latePeriods() const noexcept { return late; }

private:
    template <typename Processor>
    static std::vector<juce::AudioProcessor*> pointersTo (const std::vector<std::unique_ptr<Processor>>& owned)
    {
        std::vector<juce::AudioProcessor*> pointers;
        for (const auto& processor : owned)
            pointers.push_back (processor.get());
        return pointers;
    }

    void play (double sampleRate, int blockSize)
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
            for (auto* processor : processors)
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
                processor->processBlock (buffer, midi);
            }
            ++periods;
            next += period;
            if (Clock::now() > next)
                ++late;
            std::this_thread::sleep_until (next);
        }
    }

    const std::vector<juce::AudioProcessor*> processors;
    std::atomic<bool> running{ true };
    std::atomic<int> periods{ 0 }, late{ 0 };
    std::thread thread;
};

} // namespace vorlund::test
