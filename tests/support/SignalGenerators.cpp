#include "SignalGenerators.h"

#include "ButterworthLowPass.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

namespace vorlund::test
{

Signal sine (double sampleRate, double frequency, double amplitude, double phaseRadians)
{
    return [=] (int, std::int64_t i)
    {
        // Drop whole cycles first, so long runs keep their phase precision.
        const auto cycles = frequency * static_cast<double> (i) / sampleRate;
        return static_cast<float> (amplitude * std::sin (2.0 * M_PI * (cycles - std::floor (cycles)) + phaseRadians));
    };
}

Signal silence()
{
    return [] (int, std::int64_t) { return 0.0f; };
}

namespace
{
using Channels = std::vector<std::vector<float>>;

Signal fromChannels (std::shared_ptr<const Channels> channels)
{
    return [channels] (int c, std::int64_t i)
    {
        const auto& samples = (*channels)[static_cast<std::size_t> (c) % channels->size()];
        return i < static_cast<std::int64_t> (samples.size()) ? samples[static_cast<std::size_t> (i)] : 0.0f;
    };
}

std::size_t lengthOf (double sampleRate, double seconds)
{
    return static_cast<std::size_t> (std::llround (sampleRate * seconds));
}
} // namespace

Signal whiteNoise (double sampleRate, double seconds, double amplitude, unsigned seed, int numChannels)
{
    auto channels = std::make_shared<Channels> (static_cast<std::size_t> (numChannels));
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);

    for (auto& samples : *channels)
    {
        samples.resize (lengthOf (sampleRate, seconds));

        for (auto& s : samples)
            s = static_cast<float> (amplitude * uniform (random));
    }

    return fromChannels (channels);
}

Signal pinkNoise (double sampleRate, double seconds, double amplitude, unsigned seed, int numChannels)
{
    auto channels = std::make_shared<Channels> (static_cast<std::size_t> (numChannels));
    std::mt19937 random (seed);
    std::normal_distribution<double> normal (0.0, 1.0);

    for (auto& samples : *channels)
    {
        samples.resize (lengthOf (sampleRate, seconds));
        // Paul Kellet's economy pink filter, scaled to roughly unit RMS.
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;

        for (auto& s : samples)
        {
            const auto white = normal (random);
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            s = static_cast<float> (amplitude * 0.25 * (b0 + b1 + b2 + white * 0.1848));
        }
    }

    return fromChannels (channels);
}

Signal bandLimitedNoise (double sampleRate, double seconds, double amplitude, double cutoff, unsigned seed,
                         int numChannels)
{
    auto channels = std::make_shared<Channels> (static_cast<std::size_t> (numChannels));
    std::mt19937 random (seed);
    std::normal_distribution<double> normal (0.0, 1.0);

    for (auto& samples : *channels)
    {
        samples.resize (lengthOf (sampleRate, seconds));
        ButterworthLowPass lowPass (cutoff, sampleRate);

        for (auto& s : samples)
            s = static_cast<float> (amplitude * lowPass.process (normal (random)));
    }

    return fromChannels (channels);
}

Signal fadedIn (double sampleRate, double seconds, Signal signal)
{
    const auto length = static_cast<double> (std::llround (seconds * sampleRate));
    return [=] (int c, std::int64_t i)
    {
        const auto x = static_cast<double> (i) / length;
        const auto gain = x >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos (M_PI * x);
        return static_cast<float> (gain * signal (c, i));
    };
}

Signal leftOnly (Signal signal)
{
    return [signal] (int c, std::int64_t i) { return c == 0 ? signal (c, i) : 0.0f; };
}

std::int64_t samplesIn (double sampleRate, const std::vector<Segment>& segments)
{
    double seconds = 0.0;

    for (const auto& s : segments)
        seconds += s.seconds;

    return std::llround (seconds * sampleRate);
}

Signal gainSegments (double sampleRate, Signal signal, std::vector<Segment> segments)
{
    // Segment ends in samples, cumulative from the exact start times.
    struct End
    {
        std::int64_t sample;
        bool silent;
        float gain;
    };
    std::vector<End> ends;
    double seconds = 0.0;

    for (const auto& s : segments)
    {
        seconds += s.seconds;
        const auto silent = s.dbfs < -300.0;
        ends.push_back ({ std::llround (seconds * sampleRate), silent, silent ? 0.0f : (float) dbToGain (s.dbfs) });
    }

    return [signal, ends] (int c, std::int64_t i)
    {
        for (const auto& end : ends)
            if (i < end.sample)
                return end.silent ? 0.0f : end.gain * signal (c, i);

        return 0.0f;
    };
}

Signal toneSegments (double sampleRate, double frequency, std::vector<Segment> segments)
{
    return gainSegments (sampleRate, sine (sampleRate, frequency, 1.0), std::move (segments));
}

Signal clippedPinkNoise (double sampleRate, double seconds, double amplitude, unsigned seed, int numChannels)
{
    return [pink = pinkNoise (sampleRate, seconds, amplitude, seed, numChannels)] (int channel, std::int64_t i)
    { return std::clamp (pink (channel, i), -1.0f, 1.0f); };
}

Signal impulses (int spacing, int channelOffset)
{
    return [spacing, channelOffset] (int channel, std::int64_t i)
    { return (i + channelOffset * channel) % spacing == 0 ? 1.0f : 0.0f; };
}

Signal denormalsAndNonFinite()
{
    return [] (int channel, std::int64_t i)
    {
        if ((i + channel) % 101 == 50)
            return (i / 101) % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                      : -std::numeric_limits<float>::infinity();
        return (i % 2 == channel % 2 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * float (i % 50);
    };
}

Signal nearTheFloatLimit()
{
    return [] (int channel, std::int64_t i)
    { return ((i + channel) % 3 == 0 ? 0.9f : -0.7f) * std::numeric_limits<float>::max(); };
}

} // namespace vorlund::test
