#pragma once

#include "reading/SurroundLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace vorlund::analyzer
{

class ShortReadWatch;

// One WAV, AIFF or FLAC file opened for analysis, checked up front for
// everything that would make its numbers meaningless: missing, not audio,
// empty, cut off, neither mono, stereo, 5.0 nor 5.1, or a sample rate outside what the
// meter can weight.
class AudioFileSource
{
public:
    // nullptr with the reason in whyNot (one short clause, no file name).
    static std::unique_ptr<AudioFileSource> open (const juce::File& file, juce::String& whyNot);

    ~AudioFileSource();

    double sampleRate() const noexcept;
    int numChannels() const noexcept;
    juce::int64 numFrames() const noexcept;
    juce::String formatName() const;

    // The speakers of a 5.0 or 5.1 file; nothing for mono and stereo.
    const std::optional<SurroundLayout>& surroundLayout() const noexcept { return surround; }

    // Reads frames into the start of dest. False when the file turns out to
    // end before its header says it does (truncationReason then explains).
    bool read (juce::AudioBuffer<float>& dest, juce::int64 startFrame, int frames);
    juce::String truncationReason() const;

    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 768000.0;

private:
    AudioFileSource (std::unique_ptr<juce::AudioFormatReader> reader, ShortReadWatch* watch);

    std::unique_ptr<juce::AudioFormatReader> reader;
    ShortReadWatch* watch; // owned by the reader; nullptr where short reads are normal
    std::optional<SurroundLayout> surround;
};

} // namespace vorlund::analyzer
