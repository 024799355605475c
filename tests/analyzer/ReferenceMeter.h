#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vorlund::analyzer::testing
{

// What libebur128, an independent BS.1770 / EBU R128 meter, reads for a
// programme. A mono programme is measured as dual mono, i.e. as played on both
// speakers, which is how the plug-in measures a mono track.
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

} // namespace vorlund::analyzer::testing
