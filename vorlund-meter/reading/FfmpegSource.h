#pragma once

#include "reading/AudioSource.h"
#include "reading/FfmpegInput.h"
#include "reading/FfmpegStreamDecoder.h"

#include <juce_core/juce_core.h>

#include <istream>
#include <memory>
#include <optional>

namespace vorlund::analyzer
{

// One audio stream of any file that FFmpeg's libraries read (libavformat,
// libavcodec, libswresample), decoded to float in its own sample rate and
// channel layout: never resampled, never remixed. Checked as it is opened (a
// stream to measure, a decoder for it, a sample rate the meter takes, a first frame that
// decodes) and as it is read (a damaged packet, an end before the one its
// header announces).
class FfmpegSource final : public AudioSource
{
public:
    // audioStream: the Nth audio stream counting from 0, as ffmpeg's
    // -map 0:a:N counts them; the one FFmpeg calls best when not given.
    // nullptr with the reason in whyNot (one short clause, no file name).
    static std::unique_ptr<FfmpegSource> openFile (const juce::File& file, std::optional<int> audioStream,
                                                   juce::String& whyNot);

    // The same from a stream read once from start to end, as from a pipe:
    // nothing is sought, and the length may be unknown until the end.
    static std::unique_ptr<FfmpegSource> openStream (std::istream& input, std::optional<int> audioStream,
                                                     juce::String& whyNot);

    ~FfmpegSource() override;

    double sampleRate() const noexcept override;
    int numChannels() const noexcept override;
    const ChannelLabels& channelLabels() const noexcept override;
    std::optional<std::int64_t> expectedFrames() const noexcept override;
    juce::String formatName() const override;
    std::optional<SourceStream> stream() const override;

    std::optional<int> read (juce::AudioBuffer<float>& dest, int frames) override;
    juce::String failureReason() const override;
    bool workWhileWaiting() override { return decoder->hashWhileWaiting(); }

private:
    FfmpegSource (std::unique_ptr<FfmpegInput> input, std::optional<int> audioStream, juce::String& whyNot);

    // The stream to measure, and its decoder with its first frame decoded.
    bool openStream (std::optional<int> audioStream, juce::String& whyNot);
    bool chooseStream (std::optional<int> audioStream, juce::String& whyNot);

    std::unique_ptr<FfmpegInput> input;
    AVStream* chosen = nullptr;
    SourceStream description;
    std::unique_ptr<FfmpegStreamDecoder> decoder; // goes before the input it reads
};

} // namespace vorlund::analyzer
