#pragma once

#include "reading/AudioSource.h"
#include "reading/FfmpegSource.h"

#include <memory>
#include <vector>

namespace vorlund::analyzer
{

// Several audio streams of one file taken as one programme, their channels
// side by side in the order the streams are given: the mono tracks of an
// MXF or MOV that together make a 5.1 mix. Each stream is read by its own
// FfmpegSource (the file opened once for each), so that every stream is
// checked as a file of its own would be. The channels name no loudspeakers:
// --layout names them, or else the usual order of their count.
class StreamProgramme final : public AudioSource
{
public:
    // audioStreams: counted as --stream counts them, at least two, each once.
    // nullptr with the reason in whyNot.
    static std::unique_ptr<StreamProgramme> open (const juce::File& file, const std::vector<int>& audioStreams,
                                                  juce::String& whyNot);

    double sampleRate() const noexcept override;
    int numChannels() const noexcept override { return channelCount; }
    const ChannelLabels& channelLabels() const noexcept override { return labels; }
    std::optional<std::int64_t> expectedFrames() const noexcept override;
    juce::String formatName() const override;
    std::optional<SourceStream> stream() const override { return std::nullopt; }

    // Ends with the shortest stream. The others are then read to their ends
    // all the same, so that a damaged packet in them still fails the file,
    // and the note says by how much they run on.
    std::optional<int> read (juce::AudioBuffer<float>& dest, int frames) override;
    juce::String failureReason() const override { return failure; }
    bool workWhileWaiting() override;

private:
    StreamProgramme() = default;

    bool readRestOfStreams (int shortest, const std::vector<int>& lastRead, int available);
    juce::String streamNames() const;

    std::vector<std::unique_ptr<FfmpegSource>> streams;
    std::vector<int> indices;
    std::vector<size_t> notesAtOpen;              // each stream's notes on how it was chosen
    std::vector<juce::AudioBuffer<float>> pieces; // one per stream, its channels of a read
    int channelCount = 0;
    ChannelLabels labels;
    std::int64_t position = 0;
    bool ended = false;
    juce::String failure;
};

// The audio streams --streams names: "0-5", "0,1,2,3,4,5", "0-3,6"; nothing
// for a list that is not one (a number below 0, a stream named twice).
std::optional<std::vector<int>> parseStreamList (const juce::String& text);

} // namespace vorlund::analyzer
