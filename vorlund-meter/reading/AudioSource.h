#pragma once

#include "reading/LayoutChoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// The audio stream of a file that FFmpeg's libraries read, as ffmpeg itself
// names it, so that a user can tell which of several was measured.
struct SourceStream
{
    int fileIndex = 0;          // among all the file's streams: ffmpeg's #0:N
    int audioIndex = 0;         // among its audio streams, as --stream and -map 0:a:N count them
    int audioStreams = 1;       // how many audio streams the file holds
    juce::String codec;         // FFmpeg's short name: "aac", "mp3", "pcm_s24le"
    juce::String profile;       // "LC", "HE-AAC"; empty when the codec has none
    juce::String channelLayout; // FFmpeg's name: "stereo", "5.1(side)"
};

// Why --stream asked for a stream the file does not have (one clause).
juce::String noSuchAudioStream (int requested, int audioStreams);

// A programme to measure, opened and checked, handed out from start to end.
// Both file readers implement it, so that everything after reading works
// the same for every format.
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    virtual double sampleRate() const noexcept = 0;
    virtual int numChannels() const noexcept = 0;

    // How the file names its channels' loudspeakers, if it does.
    virtual const ChannelLabels& channelLabels() const noexcept = 0;

    // The length the file announces, in frames, exact or estimated, for
    // progress only; nothing where the length is known only once everything
    // is decoded (a pipe, some containers).
    virtual std::optional<std::int64_t> expectedFrames() const noexcept = 0;

    // The container as a report names it: "WAV", "FLAC", "MP4", "Matroska".
    virtual juce::String formatName() const = 0;

    // The stream measured, for files read through FFmpeg; nothing otherwise.
    virtual std::optional<SourceStream> stream() const = 0;

    // Reads the next frames into the start of dest: as many as asked for,
    // fewer only where the programme ends. Nothing when the audio cannot be
    // read on (cut off, damaged); failureReason() then says why.
    virtual std::optional<int> read (juce::AudioBuffer<float>& dest, int frames) = 0;
    virtual juce::String failureReason() const = 0;

    // Does a piece of the work the source set aside for whichever thread
    // has time (checking a signature over the samples read so far), if
    // there is one; whether it did. Safe to call from another thread while
    // read() runs; the work is done in the end whether or not it is called.
    virtual bool workWhileWaiting() { return false; }

    // Short sentences on how the file was read, where a reader had to depart
    // from what the file says of itself ("its header gave no size for its
    // audio data, which was read to the end of the file"). Complete once the
    // programme has been read to its end; none for most files.
    const std::vector<juce::String>& notes() const noexcept { return readingNotes; }

protected:
    void addNote (const juce::String& note) { readingNotes.push_back (note); }

private:
    std::vector<juce::String> readingNotes;
};

} // namespace vorlund::analyzer
