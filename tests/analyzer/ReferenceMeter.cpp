#include "ReferenceMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vorlund::analyzer::testing
{

namespace
{
struct StateDeleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

double finiteOrMinusInfinity (double value)
{
    return std::isfinite (value) ? value : -std::numeric_limits<double>::infinity();
}
} // namespace

ReferenceReadings measureWithLibebur128 (const juce::AudioBuffer<float>& programme, double sampleRate, int hopFrames)
{
    const int channels = programme.getNumChannels();
    std::unique_ptr<ebur128_state, StateDeleter> state (
        ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (sampleRate),
                      EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
    if (state == nullptr)
        throw std::runtime_error ("libebur128 refused the programme");
    if (channels == 1)
        ebur128_set_channel (state.get(), 0, EBUR128_DUAL_MONO);

    const long blockFrames = std::lround (sampleRate * 0.1);
    const long momentaryFrames = 4 * blockFrames;
    const long shortTermFrames = 30 * blockFrames;
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    ReferenceReadings readings{
        minusInfinity, minusInfinity, minusInfinity, minusInfinity, minusInfinity, 0.0, 0.0, {}
    };

    std::vector<float> interleaved (static_cast<size_t> (hopFrames * channels));
    const int total = programme.getNumSamples();
    for (long position = 0; position + hopFrames <= total; position += hopFrames)
    {
        for (int i = 0; i < hopFrames; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t> (i * channels + c)] =
                    programme.getSample (c, static_cast<int> (position) + i);
        ebur128_add_frames_float (state.get(), interleaved.data(), static_cast<size_t> (hopFrames));

        const long done = position + hopFrames;
        const bool onBlockGrid = done % blockFrames == 0;
        double value = 0.0;
        if (done >= momentaryFrames && ebur128_loudness_momentary (state.get(), &value) == EBUR128_SUCCESS)
        {
            readings.maxMomentaryLufs = std::max (readings.maxMomentaryLufs, finiteOrMinusInfinity (value));
            if (onBlockGrid)
                readings.maxMomentaryOnBlocksLufs =
                    std::max (readings.maxMomentaryOnBlocksLufs, finiteOrMinusInfinity (value));
        }
        if (done >= shortTermFrames && ebur128_loudness_shortterm (state.get(), &value) == EBUR128_SUCCESS)
        {
            readings.maxShortTermLufs = std::max (readings.maxShortTermLufs, finiteOrMinusInfinity (value));
            if (onBlockGrid)
            {
                readings.maxShortTermOnBlocksLufs =
                    std::max (readings.maxShortTermOnBlocksLufs, finiteOrMinusInfinity (value));
                readings.shortTermOnBlocks.push_back (finiteOrMinusInfinity (value));
            }
        }
    }

    // The frames after the last whole hop close no 100 ms block, but may hold a peak.
    const long remainder = total % hopFrames;
    for (long i = 0; i < remainder; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<size_t> (i * channels + c)] =
                programme.getSample (c, static_cast<int> (total - remainder + i));
    ebur128_add_frames_float (state.get(), interleaved.data(), static_cast<size_t> (remainder));

    double value = 0.0;
    ebur128_loudness_global (state.get(), &value);
    readings.integratedLufs = finiteOrMinusInfinity (value);
    ebur128_loudness_range (state.get(), &value);
    readings.loudnessRangeLu = value;

    double peak = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (state.get(), static_cast<unsigned> (c), &channelPeak);
        peak = std::max (peak, channelPeak);
    }
    readings.truePeakDbtp = peak > 0.0 ? 20.0 * std::log10 (peak) : minusInfinity;
    return readings;
}

} // namespace vorlund::analyzer::testing
