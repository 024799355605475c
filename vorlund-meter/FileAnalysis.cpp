#include "FileAnalysis.h"

#include "ProgrammeAnalyser.h"

namespace vorlund::analyzer
{

namespace
{
// Large enough to keep file reads efficient, small enough to stay in cache.
constexpr int framesPerRead = 1 << 15;
} // namespace

FileAnalysisOutcome analyseFile (AudioFileSource& source, int hostBlockSize, const ProgressCallback& progress,
                                 StretchReader::Mode reading)
{
    ProgrammeAnalyser analyser (source.sampleRate(), source.numChannels(), hostBlockSize);
    StretchReader reader (source, framesPerRead, reading);
    const auto total = static_cast<double> (source.numFrames());
    juce::int64 analysed = 0;

    while (const auto stretch = reader.next())
    {
        analyser.process (stretch->audio.getArrayOfReadPointers(), stretch->frames);
        analysed += stretch->frames;

        if (progress)
            progress (static_cast<double> (analysed) / total);
    }

    if (reader.failed())
        return { std::nullopt, source.truncationReason() };

    return { analyser.finish(), {} };
}

AnalysisResult analyseBuffer (const juce::AudioBuffer<float>& programme, double sampleRate, int hostBlockSize)
{
    ProgrammeAnalyser analyser (sampleRate, programme.getNumChannels(), hostBlockSize);
    analyser.process (programme.getArrayOfReadPointers(), programme.getNumSamples());
    return analyser.finish();
}

} // namespace vorlund::analyzer
