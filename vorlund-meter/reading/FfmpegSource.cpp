#include "reading/FfmpegSource.h"

#include "reading/FfmpegChannelLayout.h"
#include "reading/FfmpegNames.h"

#include <algorithm>
#include <vector>

namespace vorlund::analyzer
{

FfmpegSource::FfmpegSource (std::unique_ptr<FfmpegInput> opened, std::optional<int> audioStream, juce::String& whyNot)
    : input (std::move (opened))
{
    openStream (audioStream, whyNot);
}

FfmpegSource::~FfmpegSource() = default;

std::unique_ptr<FfmpegSource> FfmpegSource::openFile (const juce::File& file, std::optional<int> audioStream,
                                                      juce::String& whyNot)
{
    auto input = openFfmpegInput (file, whyNot);
    if (input == nullptr)
        return nullptr;
    std::unique_ptr<FfmpegSource> source (new FfmpegSource (std::move (input), audioStream, whyNot));
    return source->decoder != nullptr ? std::move (source) : nullptr;
}

std::unique_ptr<FfmpegSource> FfmpegSource::openStream (std::istream& stream, std::optional<int> audioStream,
                                                        juce::String& whyNot)
{
    auto input = openFfmpegInput (stream, whyNot);
    if (input == nullptr)
        return nullptr;
    std::unique_ptr<FfmpegSource> source (new FfmpegSource (std::move (input), audioStream, whyNot));
    return source->decoder != nullptr ? std::move (source) : nullptr;
}

bool FfmpegSource::openStream (std::optional<int> audioStream, juce::String& whyNot)
{
    if (!chooseStream (audioStream, whyNot))
        return false;

    const auto& parameters = *chosen->codecpar;
    description.codec =
        parameters.codec_id == AV_CODEC_ID_NONE
            ? "unknown (tag 0x" + juce::String::toHexString (static_cast<int> (parameters.codec_tag)) + ")"
            : juce::String (avcodec_get_name (parameters.codec_id));
    if (const auto* profile = avcodec_profile_name (parameters.codec_id, parameters.profile))
        description.profile = profile;

    auto opened =
        FfmpegStreamDecoder::open (*input->format, *chosen, "audio stream 0:a:" + juce::String (description.audioIndex),
                                   description.codec, input->oggPages(), whyNot);
    if (opened == nullptr)
        return false;

    // The first frame tells the sample rate and layout as decoded, which the
    // container's header may not (HE-AAC, parametric stereo).
    if (!opened->fill (1))
    {
        whyNot = opened->failure();
        return false;
    }
    description.channelLayout = describeChannelLayout (opened->channelLayout());
    decoder = std::move (opened);
    if (const auto others = description.audioStreams - 1; others > 0)
        addNote ("only audio stream 0:a:" + juce::String (description.audioIndex) + " is measured; the file holds "
                 + juce::String (others) + " other audio stream" + (others == 1 ? "" : "s")
                 + " (--streams measures several as one programme)");
    return true;
}

bool FfmpegSource::chooseStream (std::optional<int> audioStream, juce::String& whyNot)
{
    auto& format = *input->format;
    std::vector<int> audio;
    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio.push_back (static_cast<int> (i));
    if (audio.empty())
    {
        whyNot = "has no audio stream";
        return false;
    }

    int index = 0;
    if (audioStream.has_value())
    {
        const auto count = static_cast<int> (audio.size());
        if (*audioStream < 0 || *audioStream >= count)
        {
            whyNot = noSuchAudioStream (*audioStream, count);
            return false;
        }
        index = audio[static_cast<size_t> (*audioStream)];
    }
    else
    {
        index = av_find_best_stream (&format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0)
            index = audio.front();
    }

    chosen = format.streams[index];
    description.fileIndex = index;
    description.audioIndex = static_cast<int> (std::find (audio.begin(), audio.end(), index) - audio.begin());
    description.audioStreams = static_cast<int> (audio.size());

    // Only this stream's packets are wanted; most demuxers then skip the rest unread.
    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (static_cast<int> (i) != index)
            format.streams[i]->discard = AVDISCARD_ALL;
    return true;
}

double FfmpegSource::sampleRate() const noexcept { return decoder->sampleRate(); }

int FfmpegSource::numChannels() const noexcept { return decoder->channelLayout().nb_channels; }

const ChannelLabels& FfmpegSource::channelLabels() const noexcept { return decoder->channelLabels(); }

std::optional<std::int64_t> FfmpegSource::expectedFrames() const noexcept { return decoder->announcedFrames(); }

juce::String FfmpegSource::formatName() const
{
    return containerName (*input->format->iformat, input->format->metadata);
}

std::optional<SourceStream> FfmpegSource::stream() const { return description; }

std::optional<int> FfmpegSource::read (juce::AudioBuffer<float>& dest, int frames)
{
    if (!decoder->fill (frames))
        return std::nullopt;
    const auto available = std::min (frames, decoder->queuedFrames());
    if (available > 0 && !decoder->take (dest.getArrayOfWritePointers(), available))
        return std::nullopt;
    return available;
}

juce::String FfmpegSource::failureReason() const { return decoder->failure(); }

} // namespace vorlund::analyzer
