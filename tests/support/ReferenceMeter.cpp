#include "ReferenceMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorlund::test
{

namespace
{
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

double finiteOrMinusInfinity (double value) { return std::isfinite (value) ? value : minusInfinity; }

double read (ebur128_state* state, int (*function) (ebur128_state*, double*))
{
    double value = 0.0;
    return function (state, &value) == EBUR128_SUCCESS ? finiteOrMinusInfinity (value) : minusInfinity;
}
} // namespace

struct ReferenceMeter::State
{
    ebur128_state* meter = nullptr;

    ~State()
    {
        if (meter != nullptr)
            ebur128_destroy (&meter);
    }
};

ReferenceMeter::ReferenceMeter (double sampleRate, int numChannels)
    : state (std::make_unique<State>()), channels (numChannels)
{
    state->meter =
        ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (sampleRate),
                      EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (state->meter == nullptr)
        throw std::runtime_error ("libebur128 refused the programme");
    if (channels == 1)
        ebur128_set_channel (state->meter, 0, EBUR128_DUAL_MONO);
}

ReferenceMeter::~ReferenceMeter() = default;

void ReferenceMeter::add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;
    interleaved.resize (static_cast<size_t> (numSamples * channels));
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<size_t> (i * channels + c)] = audio.getSample (c, startSample + i);
    ebur128_add_frames_float (state->meter, interleaved.data(), static_cast<size_t> (numSamples));
}

double ReferenceMeter::momentaryLufs() const { return read (state->meter, ebur128_loudness_momentary); }

double ReferenceMeter::shortTermLufs() const { return read (state->meter, ebur128_loudness_shortterm); }

double ReferenceMeter::integratedLufs() const { return read (state->meter, ebur128_loudness_global); }

double ReferenceMeter::loudnessRangeLu() const
{
    double value = 0.0;
    ebur128_loudness_range (state->meter, &value);
    return value;
}

double ReferenceMeter::truePeakDbtp() const
{
    double peak = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (state->meter, static_cast<unsigned> (c), &channelPeak);
        peak = std::max (peak, channelPeak);
    }
    return peak > 0.0 ? 20.0 * std::log10 (peak) : minusInfinity;
}

ReferenceReadings measureWithLibebur128 (const juce::AudioBuffer<float>& programme, double sampleRate, int hopFrames)
{
    ReferenceMeter meter (sampleRate, programme.getNumChannels());

    const long blockFrames = std::lround (sampleRate * 0.1);
    const long momentaryFrames = 4 * blockFrames;
    const long shortTermFrames = 30 * blockFrames;
    ReferenceReadings readings{
        minusInfinity, minusInfinity, minusInfinity, minusInfinity, minusInfinity, 0.0, 0.0, {}
    };

    const int total = programme.getNumSamples();
    for (long position = 0; position + hopFrames <= total; position += hopFrames)
    {
        meter.add (programme, static_cast<int> (position), hopFrames);

        const long done = position + hopFrames;
        const bool onBlockGrid = done % blockFrames == 0;
        if (done >= momentaryFrames)
        {
            const double momentary = meter.momentaryLufs();
            readings.maxMomentaryLufs = std::max (readings.maxMomentaryLufs, momentary);
            if (onBlockGrid)
                readings.maxMomentaryOnBlocksLufs = std::max (readings.maxMomentaryOnBlocksLufs, momentary);
        }
        if (done >= shortTermFrames)
        {
            const double shortTerm = meter.shortTermLufs();
            readings.maxShortTermLufs = std::max (readings.maxShortTermLufs, shortTerm);
            if (onBlockGrid)
            {
                readings.maxShortTermOnBlocksLufs = std::max (readings.maxShortTermOnBlocksLufs, shortTerm);
                readings.shortTermOnBlocks.push_back (shortTerm);
            }
        }
    }

    // The frames after the last whole hop close no 100 ms block, but may hold a peak.
    const long remainder = total % hopFrames;
    meter.add (programme, static_cast<int> (total - remainder), static_cast<int> (remainder));

    readings.integratedLufs = meter.integratedLufs();
    readings.loudnessRangeLu = meter.loudnessRangeLu();
    readings.truePeakDbtp = meter.truePeakDbtp();
    return readings;
}

} // namespace vorlund::test
