#include "measuring/FileAnalysis.h"

#include "measuring/ProgrammeAnalyser.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
// Large enough to keep file reads efficient, small enough to stay in cache.
constexpr int preferredFramesPerRead = 1 << 15;

// Whole host blocks per read, so that the analyser seldom has to gather a
// block from two reads.
int framesPerRead (int hostBlockSize)
{
    const auto blockSize = std::max (1, hostBlockSize);
    return std::max (1, preferredFramesPerRead / blockSize) * blockSize;
}

// How much of the announced length has been analysed; an estimated length
// may fall short of the audio.
std::optional<double> shareOf (std::int64_t analysed, std::optional<std::int64_t> expected)
{
    if (!expected.has_value() || *expected <= 0)
        return std::nullopt;
    return std::min (1.0, static_cast<double> (analysed) / static_cast<double> (*expected));
}
} // namespace

FileAnalysisOutcome analyseFile (AudioSource& source, int hostBlockSize, const ProgressCallback& progress,
                                 StretchReader::Mode reading, bool keepsSeries, const ChannelChoice& channels)
{
    juce::String whyNot;
    auto layout = chooseLayout (source.numChannels(), source.channelLabels(), channels.layoutName, whyNot);
    if (!layout.has_value())
        return { std::nullopt, whyNot };

    ProgrammeAnalyser analyser (source.sampleRate(), source.numChannels(), hostBlockSize, keepsSeries,
                                std::move (layout), channels.mono);
    const auto expected = source.expectedFrames();
    std::int64_t analysed = 0;
    bool failed = false;

    {
        StretchReader reader (source, framesPerRead (hostBlockSize), reading);
        while (const auto stretch = reader.next())
        {
            analyser.process (stretch->audio.getArrayOfReadPointers(), stretch->frames);
            analysed += stretch->frames;

            if (progress)
                progress ({ shareOf (analysed, expected), static_cast<double> (analysed) / source.sampleRate() });
        }
        failed = reader.failed();
    } // the reader's thread has ended: the source is the caller's again

    if (failed)
        return { std::nullopt, source.failureReason() };

    return { analyser.finish(), {} };
}

AnalysisResult analyseBuffer (const juce::AudioBuffer<float>& programme, double sampleRate, int hostBlockSize,
                              bool keepsSeries, std::optional<ChannelLayout> layout, MonoMeasure mono)
{
    ProgrammeAnalyser analyser (sampleRate, programme.getNumChannels(), hostBlockSize, keepsSeries, std::move (layout),
                                mono);
    analyser.process (programme.getArrayOfReadPointers(), programme.getNumSamples());
    return analyser.finish();
}

} // namespace vorlund::analyzer
