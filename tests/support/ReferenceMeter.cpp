#include "ReferenceMeter.h"
#include "SignalGenerators.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorlund::test
{

namespace
{
double finiteOrMinusInfinity (double value) { return std::isfinite (value) ? value : minusInf; }

double read (ebur128_state* state, int (*function) (ebur128_state*, double*))
{
    double value = 0.0;
    return function (state, &value) == EBUR128_SUCCESS ? finiteOrMinusInfinity (value) : minusInf;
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

namespace
{
int ebur128ChannelFor (ReferenceChannel channel)
{
    switch (channel)
    {
        case ReferenceChannel::left:
            return EBUR128_LEFT;
        case ReferenceChannel::right:
            return EBUR128_RIGHT;
        case ReferenceChannel::centre:
            return EBUR128_CENTER;
        case ReferenceChannel::leftSurround:
            return EBUR128_LEFT_SURROUND;
        case ReferenceChannel::rightSurround:
            return EBUR128_RIGHT_SURROUND;
        case ReferenceChannel::unused:
            break;
        case ReferenceChannel::mp000:
            return EBUR128_Mp000;
        case ReferenceChannel::mp030:
            return EBUR128_Mp030;
        case ReferenceChannel::mm030:
            return EBUR128_Mm030;
        case ReferenceChannel::mp060:
            return EBUR128_Mp060;
        case ReferenceChannel::mm060:
            return EBUR128_Mm060;
        case ReferenceChannel::mp090:
            return EBUR128_Mp090;
        case ReferenceChannel::mm090:
            return EBUR128_Mm090;
        case ReferenceChannel::mp110:
            return EBUR128_Mp110;
        case ReferenceChannel::mm110:
            return EBUR128_Mm110;
        case ReferenceChannel::mp135:
            return EBUR128_Mp135;
        case ReferenceChannel::mm135:
            return EBUR128_Mm135;
        case ReferenceChannel::mp180:
            return EBUR128_Mp180;
        case ReferenceChannel::up000:
            return EBUR128_Up000;
        case ReferenceChannel::up030:
            return EBUR128_Up030;
        case ReferenceChannel::um030:
            return EBUR128_Um030;
        case ReferenceChannel::up045:
            return EBUR128_Up045;
        case ReferenceChannel::um045:
            return EBUR128_Um045;
        case ReferenceChannel::up090:
            return EBUR128_Up090;
        case ReferenceChannel::um090:
            return EBUR128_Um090;
        case ReferenceChannel::up110:
            return EBUR128_Up110;
        case ReferenceChannel::um110:
            return EBUR128_Um110;
        case ReferenceChannel::up135:
            return EBUR128_Up135;
        case ReferenceChannel::um135:
            return EBUR128_Um135;
        case ReferenceChannel::up180:
            return EBUR128_Up180;
        case ReferenceChannel::tp000:
            return EBUR128_Tp000;
        case ReferenceChannel::bp000:
            return EBUR128_Bp000;
        case ReferenceChannel::bp045:
            return EBUR128_Bp045;
        case ReferenceChannel::bm045:
            return EBUR128_Bm045;
    }
    return EBUR128_UNUSED;
}
} // namespace

ReferenceMeter::ReferenceMeter (double sampleRate, int numChannels, const std::vector<ReferenceChannel>& channelMap)
    : state (std::make_unique<State>()), channels (numChannels)
{
    state->meter =
        ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (sampleRate),
                      EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (state->meter == nullptr)
        throw std::runtime_error ("libebur128 refused the programme");
    if (channels == 1)
        ebur128_set_channel (state->meter, 0, EBUR128_DUAL_MONO);
    for (size_t c = 0; c < channelMap.size(); ++c)
        ebur128_set_channel (state->meter, static_cast<unsigned> (c), ebur128ChannelFor (channelMap[c]));
}

ReferenceMeter::~ReferenceMeter() = default;

double ReferenceMeter::integratedLufsOfAll (const std::vector<const ReferenceMeter*>& meters)
{
    std::vector<ebur128_state*> states;
    for (const auto* meter : meters)
        states.push_back (meter->state->meter);
    double value = 0.0;
    return ebur128_loudness_global_multiple (states.data(), states.size(), &value) == EBUR128_SUCCESS
               ? finiteOrMinusInfinity (value)
               : minusInf;
}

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
    double peak = minusInf;
    for (int c = 0; c < channels; ++c)
        peak = std::max (peak, channelTruePeakDbtp (c));
    return peak;
}

double ReferenceMeter::channelTruePeakDbtp (int channel) const
{
    double peak = 0.0;
    ebur128_true_peak (state->meter, static_cast<unsigned> (channel), &peak);
    return peak > 0.0 ? 20.0 * std::log10 (peak) : minusInf;
}

ReferenceReadings measureWithLibebur128 (const juce::AudioBuffer<float>& programme, double sampleRate, int hopFrames,
                                         const std::vector<ReferenceChannel>& channelMap)
{
    ReferenceMeter meter (sampleRate, programme.getNumChannels(), channelMap);

    const long blockFrames = std::lround (sampleRate * 0.1);
    const long momentaryFrames = 4 * blockFrames;
    const long shortTermFrames = 30 * blockFrames;
    ReferenceReadings readings{ minusInf, minusInf, minusInf, minusInf, minusInf, 0.0, 0.0, {}, {} };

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
    for (int c = 0; c < programme.getNumChannels(); ++c)
        readings.channelTruePeakDbtp.push_back (meter.channelTruePeakDbtp (c));
    return readings;
}

} // namespace vorlund::test
