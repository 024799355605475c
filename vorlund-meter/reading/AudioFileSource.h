#pragma once

#include "reading/AudioSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace vorlund::analyzer
{

class ShortReadWatch;

// One WAV or AIFF file opened with JUCE's readers (fuzzed, and the fastest
// way to these formats), checked up front for everything that would
// make its numbers meaningless: missing, empty, cut off, or a sample rate
// outside what the meter can weight.
class AudioFileSource final : public AudioSource
{
public:
    // nullptr with the reason in whyNot (one short clause, no file name); an
    // empty reason when the file is neither WAV nor AIFF, so another
    // reader may try it.
    static std::unique_ptr<AudioFileSource> open (const juce::File& file, juce::String& whyNot);

    ~AudioFileSource() override;

    double sampleRate() const noexcept override;
    int numChannels() const noexcept override;
    juce::int64 numFrames() const noexcept;
    std::optional<std::int64_t> expectedFrames() const noexcept override { return numFrames(); }
    juce::String formatName() const override;
    std::optional<SourceStream> stream() const override { return std::nullopt; }

    const ChannelLabels& channelLabels() const noexcept override { return labels; }

    // From where the last read ended. Nothing when the file turns out to end
    // before its header says it does.
    std::optional<int> read (juce::AudioBuffer<float>& dest, int frames) override;
    juce::String failureReason() const override;

private:
    AudioFileSource (std::unique_ptr<juce::AudioFormatReader> reader, ShortReadWatch* watch);

    bool readAt (juce::AudioBuffer<float>& dest, juce::int64 startFrame, int frames);

    std::unique_ptr<juce::AudioFormatReader> reader;
    ShortReadWatch* watch; // owned by the reader
    ChannelLabels labels;
    juce::int64 position = 0;
};

} // namespace vorlund::analyzer
