#include "reading/DemoProgramme.h"

#include <array>
#include <cmath>

namespace vorlund::analyzer
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double lengthSeconds = 40.0;
constexpr double beat = 0.5; // 120 BPM

enum class Section
{
    intro,
    verse,
    chorus,
    outro
};

Section sectionAt (double t)
{
    if (t < 8.0)
        return Section::intro;
    if (t < 24.0)
        return Section::verse;
    if (t < 36.0)
        return Section::chorus;
    return Section::outro;
}

// One running phase per voice, so that frequency changes never click.
struct Oscillator
{
    double phase = 0.0;
    double next (double frequency, double sampleRate)
    {
        const double value = phase;
        phase = std::fmod (phase + twoPi * frequency / sampleRate, twoPi);
        return value;
    }
};

double decay (double t, double timeConstant) { return t < 0.0 ? 0.0 : std::exp (-t / timeConstant); }

struct Voices
{
    std::array<Oscillator, 3> padLeft, padRight;
    Oscillator bass, kick, snare, lead;
    float previousNoise = 0.0f;
};
} // namespace

juce::AudioBuffer<float> makeDemoProgramme (double sampleRate)
{
    const int numFrames = static_cast<int> (std::lround (lengthSeconds * sampleRate));
    juce::AudioBuffer<float> programme (2, numFrames);
    juce::Random noise (0x566f726c); // fixed, so every run reports the same numbers
    Voices voices;

    constexpr std::array<double, 3> chord{ 220.0, 261.63, 329.63 };
    constexpr std::array<double, 4> bassNotes{ 55.0, 43.65, 65.41, 49.0 };
    constexpr std::array<double, 8> melody{ 440.0, 523.25, 659.26, 783.99, 659.26, 523.25, 587.33, 659.26 };

    for (int i = 0; i < numFrames; ++i)
    {
        const double t = i / sampleRate;
        const auto section = sectionAt (t);
        const bool band = section == Section::verse || section == Section::chorus;
        const bool chorus = section == Section::chorus;
        double left = 0.0, right = 0.0;

        // Pad: a slightly detuned triad, wide and soft.
        double padGain = 0.06;
        if (section == Section::intro)
            padGain = 0.035 * std::min (1.0, t / 2.0);
        else if (chorus)
            padGain = 0.11;
        else if (section == Section::outro)
            padGain = 0.11 * decay (t - 36.0, 0.8);
        for (size_t n = 0; n < chord.size(); ++n)
        {
            left += padGain * std::sin (voices.padLeft[n].next (chord[n], sampleRate));
            right += padGain * std::sin (voices.padRight[n].next (chord[n] * 1.003, sampleRate));
        }

        const double inBeat = std::fmod (t, beat);
        const auto beatIndex = static_cast<long> (t / beat);
        const double inEighth = std::fmod (t, beat / 2.0);
        const double inSixteenth = std::fmod (t, beat / 4.0);

        // Kick on every beat: a falling sine with a short body.
        const double kickFrequency = 45.0 + 105.0 * decay (inBeat, 0.03);
        const double kick = std::sin (voices.kick.next (kickFrequency, sampleRate)) * decay (inBeat, 0.12);

        // Bass: one note per bar, plucked on the eighths.
        const double bassFrequency = bassNotes[static_cast<size_t> (beatIndex / 4) % bassNotes.size()];
        const double bassPhase = voices.bass.next (bassFrequency, sampleRate);
        const double bass = (std::sin (bassPhase) + 0.3 * std::sin (2.0 * bassPhase)) * decay (inEighth, 0.18);

        // Hats: differentiated noise, which leaves mostly the highs.
        const float white = noise.nextFloat() * 2.0f - 1.0f;
        const double hat = (white - voices.previousNoise) * decay (inSixteenth, 0.02);
        voices.previousNoise = white;

        if (band)
        {
            const double kickGain = chorus ? 0.85 : 0.45;
            const double bassGain = chorus ? 0.4 : 0.25;
            const double hatGain = chorus ? 0.09 : 0.06;
            left += kickGain * kick + bassGain * bass + 0.6 * hatGain * hat;
            right += kickGain * kick + bassGain * bass + hatGain * hat;
        }

        if (chorus)
        {
            // Snare on two and four, lead line on the quarters, panned left.
            const double snareTime = (beatIndex % 2 == 1) ? inBeat : -1.0;
            const double snare = 0.45 * (noise.nextFloat() * 2.0f - 1.0f) * decay (snareTime, 0.08)
                                 + 0.35 * std::sin (voices.snare.next (190.0, sampleRate)) * decay (snareTime, 0.05);
            const double leadPhase =
                voices.lead.next (melody[static_cast<size_t> (beatIndex) % melody.size()], sampleRate);
            double lead = 0.0;
            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                lead += std::sin (harmonic * leadPhase) / harmonic;
            lead *= 0.09 * std::min (1.0, inBeat / 0.01) * decay (inBeat, 0.35);
            left += snare + lead;
            right += snare + 0.5 * lead;
        }

        // A hot master: soft saturation just under full scale, so the chorus
        // reaches past -1 dBTP between the samples.
        programme.setSample (0, i, static_cast<float> (0.98 * std::tanh (1.2 * left)));
        programme.setSample (1, i, static_cast<float> (0.98 * std::tanh (1.2 * right)));
    }
    return programme;
}

} // namespace vorlund::analyzer
