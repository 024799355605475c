#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace vorlund::bench
{

// A programme whose readings move on every 33 ms push: a tone and noise whose
// level wanders by about 20 dB at several rates, with the two channels apart
// in level and phase (so correlation moves too), and an occasional transient.
class MovingProgramme
{
public:
    explicit MovingProgramme (double sampleRate);

    void fill (juce::AudioBuffer<float>& block);

private:
    double sampleRate;
    long long position = 0;
    std::mt19937 random{ 7 };
    std::normal_distribution<float> noise{ 0.0f, 1.0f };
    std::uniform_real_distribution<float> chance{ 0.0f, 1.0f };
    float transient = 0.0f;
};

} // namespace vorlund::bench
