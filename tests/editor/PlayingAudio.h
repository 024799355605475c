#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vorlund::test
{

// Blocks of noise through a processor on a thread of its own, paced roughly
// like a sound card, from construction to destruction: the host's audio
// thread beside whatever the message thread does.
class PlayingAudio
{
public:
    PlayingAudio (juce::AudioProcessor& processor, int blockSize)
        : thread ([this, &processor, blockSize] { play (processor, blockSize); })
    {
    }

    ~PlayingAudio()
    {
        running = false;
        thread.join();
    }

    int blocksPlayed() const noexcept { return blocks; }

private:
    void play (juce::AudioProcessor& processor, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
    }

    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 };
    std::thread thread;
};

} // namespace vorlund::test
