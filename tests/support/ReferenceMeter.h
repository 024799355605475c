#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vorlund::test
{

// The speaker a channel feeds, for programmes of more than two channels.
enum class ReferenceChannel
{
    left,
    right,
    centre,
    leftSurround,
    rightSurround,
    unused, // e.g. the LFE, which loudness leaves out
    // ITU-R BS.2051 positions by their names: M (middle), U (upper), T (top),
    // B (bottom), p (plus, left) or m (minus, right), then the azimuth.
    mp000,
    mp030,
    mm030,
    mp060,
    mm060,
    mp090,
    mm090,
    mp110,
    mm110,
    mp135,
    mm135,
    mp180,
    up000,
    up030,
    um030,
    up045,
    um045,
    up090,
    um090,
    up110,
    um110,
    up135,
    um135,
    up180,
    tp000,
    bp000,
    bp045,
    bm045,
};

// libebur128, an independent BS.1770 / EBU R128 meter. One channel is measured
// as dual mono, i.e. as played on both speakers, which is how the plug-in
// measures a mono track.
class ReferenceMeter
{
public:
    // channelMap: each channel's speaker; libebur128's own map when empty.
    ReferenceMeter (double sampleRate, int numChannels, const std::vector<ReferenceChannel>& channelMap = {});
    ~ReferenceMeter();

    // The meter's channels of the audio, numSamples from startSample on.
    void add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    // The readings so far; -infinity where libebur128 reads silence.
    double momentaryLufs() const;
    double shortTermLufs() const;
    double integratedLufs() const;
    double loudnessRangeLu() const;
    double truePeakDbtp() const; // the highest of the channels
    double channelTruePeakDbtp (int channel) const;

    // Integrated loudness gated over the blocks of several meters at once, as
    // libebur128 gives album loudness.
    static double integratedLufsOfAll (const std::vector<const ReferenceMeter*>& meters);

    ReferenceMeter (const ReferenceMeter&) = delete;
    ReferenceMeter& operator= (const ReferenceMeter&) = delete;

private:
    struct State; // libebur128's, which it declares without a name
    std::unique_ptr<State> state;
    int channels;
    std::vector<float> interleaved;
};

// What libebur128 reads for a whole programme.
struct ReferenceReadings
{
    double integratedLufs;
    double maxMomentaryLufs; // complete windows, read every hopFrames
    double maxShortTermLufs;
    double maxMomentaryOnBlocksLufs; // complete windows, read every 100 ms
    double maxShortTermOnBlocksLufs;
    double loudnessRangeLu;
    double truePeakDbtp;                   // the highest of the channels
    std::vector<double> shortTermOnBlocks; // every complete 3 s window on the 100 ms grid
    std::vector<double> channelTruePeakDbtp;
};

ReferenceReadings measureWithLibebur128 (const juce::AudioBuffer<float>& programme, double sampleRate, int hopFrames,
                                         const std::vector<ReferenceChannel>& channelMap = {});

} // namespace vorlund::test
