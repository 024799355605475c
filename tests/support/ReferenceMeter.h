#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vorlund::test
{

// libebur128, an independent BS.1770 / EBU R128 meter. One channel is measured
// as dual mono, i.e. as played on both speakers, which is how the plug-in
// measures a mono track.
class ReferenceMeter
{
public:
    ReferenceMeter (double sampleRate, int numChannels);
    ~ReferenceMeter();

    // The meter's channels of the audio, numSamples from startSample on.
    void add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    // The readings so far; -infinity where libebur128 reads silence.
    double momentaryLufs() const;
    double shortTermLufs() const;
    double integratedLufs() const;
    double loudnessRangeLu() const;
    double truePeakDbtp() const; // the highest of the channels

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
};

ReferenceReadings measureWithLibebur128 (const juce::AudioBuffer<float>& programme, double sampleRate, int hopFrames);

} // namespace vorlund::test
