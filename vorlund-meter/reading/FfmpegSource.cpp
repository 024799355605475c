#include "reading/FfmpegSource.h"

#include "reading/FfmpegChannelLayout.h"
#include "reading/FfmpegNames.h"
#include "reading/SampleRateRange.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <mutex>
#include <vector>

namespace vorlund::analyzer
{

namespace
{
// FFmpeg reports damage on standard error by itself; the analyzer's one line
// per file says what went wrong instead.
void silenceFfmpegLog()
{
    static std::once_flag once;
    std::call_once (once, [] { av_log_set_level (AV_LOG_QUIET); });
}

struct FormatCloser
{
    void operator() (AVFormatContext* context) const noexcept { avformat_close_input (&context); }
};
struct IoCloser
{
    void operator() (AVIOContext* context) const noexcept { avio_closep (&context); }
};
struct IoFreer
{
    void operator() (AVIOContext* context) const noexcept
    {
        av_freep (&context->buffer);
        avio_context_free (&context);
    }
};
struct CodecFreer
{
    void operator() (AVCodecContext* context) const noexcept { avcodec_free_context (&context); }
};
struct PacketFreer
{
    void operator() (AVPacket* packet) const noexcept { av_packet_free (&packet); }
};
struct FrameFreer
{
    void operator() (AVFrame* frame) const noexcept { av_frame_free (&frame); }
};
struct ConverterFreer
{
    void operator() (SwrContext* context) const noexcept { swr_free (&context); }
};
struct FifoFreer
{
    void operator() (AVAudioFifo* fifo) const noexcept { av_audio_fifo_free (fifo); }
};

constexpr int streamBufferBytes = 1 << 16;

// FFmpeg's read callback for a std::istream, read once from start to end.
int readFromStream (void* opaque, std::uint8_t* buffer, int size)
{
    auto& input = *static_cast<std::istream*> (opaque);
    input.read (reinterpret_cast<char*> (buffer), size);
    const auto got = static_cast<int> (input.gcount());
    if (got > 0)
        return got;
    return input.bad() ? AVERROR (EIO) : AVERROR_EOF;
}

// Codecs lead with priming and end with padding, which an announced length
// may count and the decoded audio leaves out. A shortfall beyond this is a
// file cut off.
std::int64_t truncationTolerance (int rate) { return std::max<std::int64_t> (8192, rate / 10); }

juce::String secondsText (double seconds) { return juce::String (seconds, 3) + " s"; }

juce::String openErrorText (int error)
{
    if (error == AVERROR (ENOENT))
        return "no such file";
    return "cannot be opened: " + ffmpegErrorText (error);
}

// Containers that refer to other files (playlists, reference movies) reach
// local files at most, never the network.
AVDictionary* localFilesOnly()
{
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    return options;
}
} // namespace

struct FfmpegSource::Decoding
{
    ~Decoding() { av_channel_layout_uninit (&layout); }

    // Recognises the format of what `input` reads and opens the stream to measure.
    bool open (AVIOContext& input, const char* url, std::optional<int> audioStream, juce::String& whyNot);

    // Decodes until `frames` wait in the queue or the stream has ended.
    // False once the stream turned out to be damaged or cut off.
    bool fill (int frames);

    std::unique_ptr<AVIOContext, IoCloser> fileInput; // these two outlive the format context
    std::unique_ptr<AVIOContext, IoFreer> streamInput;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet{ av_packet_alloc() };
    std::unique_ptr<AVFrame, FrameFreer> frame{ av_frame_alloc() };
    std::unique_ptr<SwrContext, ConverterFreer> converter; // to planar float, for decoders that give other formats
    int converterFormat = AV_SAMPLE_FMT_NONE;
    std::vector<std::vector<float>> converted;
    std::unique_ptr<AVAudioFifo, FifoFreer> queue; // decoded, not yet handed out

    AVStream* stream = nullptr;
    SourceStream description;
    int rate = 0; // 0 until the first frame is decoded
    AVChannelLayout layout{};
    std::optional<SurroundLayout> surround;
    std::optional<std::int64_t> announcedFrames;
    bool announcedLengthHolds = false; // from the stream's header, not guessed from a bit rate
    std::int64_t decodedFrames = 0;
    bool drained = false;
    juce::String failure;

    bool fail (const juce::String& reason); // records the first reason, and says false

private:
    bool chooseStream (std::optional<int> audioStream, juce::String& whyNot);
    bool openDecoder (juce::String& whyNot);
    bool decode (const AVPacket* packetOrFlush);
    bool take (const AVFrame& decoded);
    bool takeFirst (const AVFrame& decoded);
    bool queueAsFloat (const AVFrame& decoded);
    bool endReached();
    bool undecodable (int error);
    bool nothingMoreToRead();
    juce::String streamLabel() const;
    juce::String truncatedReason() const;
    double secondsDecoded() const { return rate > 0 ? static_cast<double> (decodedFrames) / rate : 0.0; }
};

bool FfmpegSource::Decoding::fail (const juce::String& reason)
{
    if (failure.isEmpty())
        failure = reason;
    return false;
}

juce::String FfmpegSource::Decoding::streamLabel() const
{
    return "audio stream 0:a:" + juce::String (description.audioIndex);
}

bool FfmpegSource::Decoding::open (AVIOContext& input, const char* url, std::optional<int> audioStream,
                                   juce::String& whyNot)
{
    const AVInputFormat* container = nullptr;
    if (const auto error = av_probe_input_buffer2 (&input, &container, url, nullptr, 0, 0); error < 0)
    {
        whyNot = error == AVERROR_INVALIDDATA ? juce::String ("not an audio or video file in any known format")
                 : error == AVERROR_EOF       ? juce::String ("empty file (0 bytes)")
                                              : "cannot be read: " + ffmpegErrorText (error);
        return false;
    }

    auto* opened = avformat_alloc_context();
    if (opened == nullptr)
    {
        whyNot = "cannot be read: out of memory";
        return false;
    }
    opened->pb = &input;
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    auto options = localFilesOnly();
    const auto openError = avformat_open_input (&opened, url, container, &options);
    av_dict_free (&options);
    if (openError < 0) // the format is known, its header is not
    {
        whyNot = "damaged or cut off: its " + containerName (*container) + " header cannot be read ("
                 + ffmpegErrorText (openError) + ")";
        return false;
    }
    format.reset (opened);

    if (const auto error = avformat_find_stream_info (format.get(), nullptr); error < 0)
    {
        whyNot = "damaged: " + ffmpegErrorText (error);
        return false;
    }
    if (!chooseStream (audioStream, whyNot) || !openDecoder (whyNot))
        return false;

    // The first frame tells the sample rate and layout as decoded, which the
    // container's header may not (HE-AAC, parametric stereo).
    if (!fill (1))
    {
        whyNot = failure;
        return false;
    }
    return true;
}

bool FfmpegSource::Decoding::chooseStream (std::optional<int> audioStream, juce::String& whyNot)
{
    std::vector<int> audio;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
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
        index = av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0)
            index = audio.front();
    }

    stream = format->streams[index];
    description.fileIndex = index;
    description.audioIndex = static_cast<int> (std::find (audio.begin(), audio.end(), index) - audio.begin());
    description.audioStreams = static_cast<int> (audio.size());

    // Only this stream's packets are wanted; most demuxers then skip the rest unread.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int> (i) != index)
            format->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

bool FfmpegSource::Decoding::openDecoder (juce::String& whyNot)
{
    const auto& parameters = *stream->codecpar;
    description.codec =
        parameters.codec_id == AV_CODEC_ID_NONE
            ? "unknown (tag 0x" + juce::String::toHexString (static_cast<int> (parameters.codec_tag)) + ")"
            : juce::String (avcodec_get_name (parameters.codec_id));
    if (const auto* profile = avcodec_profile_name (parameters.codec_id, parameters.profile))
        description.profile = profile;

    const auto* decoder = avcodec_find_decoder (parameters.codec_id);
    if (decoder == nullptr)
    {
        whyNot = "cannot decode its " + streamLabel() + ": there is no decoder for its codec, " + description.codec;
        return false;
    }

    codec.reset (avcodec_alloc_context3 (decoder));
    if (codec == nullptr || packet == nullptr || frame == nullptr)
    {
        whyNot = "cannot be decoded: out of memory";
        return false;
    }
    auto error = avcodec_parameters_to_context (codec.get(), &parameters);
    codec->pkt_timebase = stream->time_base;
    if (error >= 0)
        error = avcodec_open2 (codec.get(), decoder, nullptr);
    if (error < 0)
    {
        whyNot = "cannot decode its " + streamLabel() + " (" + description.codec + "): " + ffmpegErrorText (error);
        return false;
    }
    return true;
}

bool FfmpegSource::Decoding::fill (int frames)
{
    if (failure.isNotEmpty())
        return false;
    while (!drained && (queue == nullptr || av_audio_fifo_size (queue.get()) < frames))
    {
        const auto error = av_read_frame (format.get(), packet.get());
        if (error == AVERROR_EOF)
        {
            drained = true;
            return decode (nullptr) && endReached();
        }
        if (error < 0)
            return fail ("damaged or cut off: reading stops after " + secondsText (secondsDecoded()) + " ("
                         + ffmpegErrorText (error) + ")");

        const auto ours = packet->stream_index == stream->index;
        const auto decoded = !ours || decode (packet.get());
        av_packet_unref (packet.get());
        if (!decoded)
            return false;
    }
    return failure.isEmpty();
}

bool FfmpegSource::Decoding::decode (const AVPacket* packetOrFlush)
{
    if (const auto error = avcodec_send_packet (codec.get(), packetOrFlush); error < 0 && error != AVERROR_EOF)
        return undecodable (error);

    for (;;)
    {
        const auto error = avcodec_receive_frame (codec.get(), frame.get());
        if (error == AVERROR (EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return undecodable (error);

        // A decoder that conceals damage says so on the frame.
        const auto damaged = (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame->decode_error_flags != 0;
        const auto taken = damaged ? undecodable (AVERROR_INVALIDDATA) : take (*frame);
        av_frame_unref (frame.get());
        if (!taken)
            return false;
    }
}

bool FfmpegSource::Decoding::undecodable (int error)
{
    // The last frame of a file cut off in its middle does not decode either.
    if (nothingMoreToRead())
        return fail (truncatedReason());
    return fail ("undecodable " + streamLabel() + " (" + description.codec + ") after " + secondsText (secondsDecoded())
                 + ": " + ffmpegErrorText (error));
}

bool FfmpegSource::Decoding::nothingMoreToRead()
{
    if (drained)
        return true;
    for (;;)
    {
        const auto error = av_read_frame (format.get(), packet.get());
        if (error < 0)
            return true;
        const auto ours = packet->stream_index == stream->index;
        av_packet_unref (packet.get());
        if (ours)
            return false;
    }
}

bool FfmpegSource::Decoding::endReached()
{
    if (decodedFrames == 0)
        return fail ("contains no audio (0 samples)");
    if (announcedLengthHolds && announcedFrames.has_value()
        && decodedFrames + truncationTolerance (rate) < *announcedFrames)
        return fail (truncatedReason());
    return true;
}

juce::String FfmpegSource::Decoding::truncatedReason() const
{
    if (announcedLengthHolds && announcedFrames.has_value() && rate > 0)
        return "truncated: its header announces " + juce::String (*announcedFrames) + " samples ("
               + secondsText (static_cast<double> (*announcedFrames) / rate) + ") but the audio data ends early, after "
               + secondsText (secondsDecoded());
    return "truncated: the audio data ends in the middle of a frame, after " + secondsText (secondsDecoded());
}

bool FfmpegSource::Decoding::take (const AVFrame& decoded)
{
    if (rate == 0)
    {
        if (!takeFirst (decoded))
            return false;
    }
    else if (decoded.sample_rate != rate || av_channel_layout_compare (&decoded.ch_layout, &layout) != 0)
    {
        return fail ("changes from " + juce::String (rate) + " Hz " + describeChannelLayout (layout) + " to "
                     + juce::String (decoded.sample_rate) + " Hz " + describeChannelLayout (decoded.ch_layout)
                     + " after " + secondsText (secondsDecoded()) + "; one programme keeps one sample rate and layout");
    }

    if (!queueAsFloat (decoded))
        return false;
    decodedFrames += decoded.nb_samples;
    return true;
}

bool FfmpegSource::Decoding::takeFirst (const AVFrame& decoded)
{
    rate = decoded.sample_rate;
    if (av_channel_layout_copy (&layout, &decoded.ch_layout) < 0)
        return fail ("cannot be decoded: out of memory");
    description.channelLayout = describeChannelLayout (layout);

    if (const auto problem = sampleRateProblem (rate); problem.isNotEmpty())
        return fail (problem);
    juce::String layoutProblem;
    if (!measurableLayout (layout, surround, layoutProblem))
        return fail (layoutProblem);

    // The stream's own length, or the file's where the stream is all it holds.
    const auto bitRateGuess = format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    {
        announcedFrames = av_rescale_q (stream->duration, stream->time_base, AVRational{ 1, rate });
        announcedLengthHolds = !bitRateGuess;
    }
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    {
        announcedFrames = av_rescale (format->duration, rate, AV_TIME_BASE);
        announcedLengthHolds = !bitRateGuess && format->nb_streams == 1;
    }

    queue.reset (av_audio_fifo_alloc (AV_SAMPLE_FMT_FLTP, layout.nb_channels, 1 << 15));
    return queue != nullptr || fail ("cannot be decoded: out of memory");
}

bool FfmpegSource::Decoding::queueAsFloat (const AVFrame& decoded)
{
    const auto frames = decoded.nb_samples;
    void* const* planes = reinterpret_cast<void* const*> (decoded.extended_data);
    std::vector<void*> convertedPlanes;

    if (decoded.format != AV_SAMPLE_FMT_FLTP)
    {
        // Only the sample format changes: the same rate and layout in and out.
        if (converter == nullptr || converterFormat != decoded.format)
        {
            SwrContext* made = nullptr;
            const auto sampleFormat = static_cast<AVSampleFormat> (decoded.format);
            if (swr_alloc_set_opts2 (&made, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout, sampleFormat, rate, 0, nullptr)
                    < 0
                || swr_init (made) < 0)
            {
                swr_free (&made);
                return fail ("cannot convert its " + juce::String (av_get_sample_fmt_name (sampleFormat))
                             + " samples to float");
            }
            converter.reset (made);
            converterFormat = decoded.format;
        }

        converted.resize (static_cast<size_t> (layout.nb_channels));
        for (auto& channel : converted)
        {
            channel.resize (std::max (channel.size(), static_cast<size_t> (frames)));
            convertedPlanes.push_back (channel.data());
        }
        const auto got = swr_convert (converter.get(), reinterpret_cast<std::uint8_t**> (convertedPlanes.data()),
                                      frames, const_cast<const std::uint8_t**> (decoded.extended_data), frames);
        if (got != frames)
            return fail ("cannot convert its samples to float");
        planes = convertedPlanes.data();
    }

    if (av_audio_fifo_write (queue.get(), const_cast<void**> (planes), frames) < frames)
        return fail ("cannot be decoded: out of memory");
    return true;
}

FfmpegSource::FfmpegSource (std::unique_ptr<Decoding> opened) : decoding (std::move (opened)) {}

FfmpegSource::~FfmpegSource() = default;

std::unique_ptr<FfmpegSource> FfmpegSource::openFile (const juce::File& file, std::optional<int> audioStream,
                                                      juce::String& whyNot)
{
    silenceFfmpegLog();
    auto decoding = std::make_unique<Decoding>();

    // Through the file protocol alone: a path is never taken for a URL.
    const auto url = "file:" + file.getFullPathName();
    auto options = localFilesOnly();
    AVIOContext* input = nullptr;
    const auto error = avio_open2 (&input, url.toRawUTF8(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free (&options);
    if (error < 0)
    {
        whyNot = openErrorText (error);
        return nullptr;
    }
    decoding->fileInput.reset (input);

    if (!decoding->open (*input, url.toRawUTF8(), audioStream, whyNot))
        return nullptr;
    return std::unique_ptr<FfmpegSource> (new FfmpegSource (std::move (decoding)));
}

std::unique_ptr<FfmpegSource> FfmpegSource::openStream (std::istream& stream, std::optional<int> audioStream,
                                                        juce::String& whyNot)
{
    silenceFfmpegLog();
    if (stream.peek() == std::char_traits<char>::eof())
    {
        whyNot = "nothing to read (0 bytes)";
        return nullptr;
    }
    auto decoding = std::make_unique<Decoding>();

    auto* buffer = static_cast<unsigned char*> (av_malloc (streamBufferBytes));
    auto* input = buffer != nullptr
                      ? avio_alloc_context (buffer, streamBufferBytes, 0, &stream, readFromStream, nullptr, nullptr)
                      : nullptr;
    if (input == nullptr)
    {
        av_free (buffer);
        whyNot = "cannot be read: out of memory";
        return nullptr;
    }
    decoding->streamInput.reset (input);

    if (!decoding->open (*input, "", audioStream, whyNot))
        return nullptr;
    return std::unique_ptr<FfmpegSource> (new FfmpegSource (std::move (decoding)));
}

double FfmpegSource::sampleRate() const noexcept { return decoding->rate; }

int FfmpegSource::numChannels() const noexcept { return decoding->layout.nb_channels; }

const std::optional<SurroundLayout>& FfmpegSource::surroundLayout() const noexcept { return decoding->surround; }

std::optional<std::int64_t> FfmpegSource::expectedFrames() const noexcept { return decoding->announcedFrames; }

juce::String FfmpegSource::formatName() const
{
    return containerName (*decoding->format->iformat, decoding->format->metadata);
}

std::optional<SourceStream> FfmpegSource::stream() const { return decoding->description; }

std::optional<int> FfmpegSource::read (juce::AudioBuffer<float>& dest, int frames)
{
    if (!decoding->fill (frames))
        return std::nullopt;

    const auto available = std::min (frames, av_audio_fifo_size (decoding->queue.get()));
    if (available > 0
        && av_audio_fifo_read (decoding->queue.get(),
                               reinterpret_cast<void**> (const_cast<float**> (dest.getArrayOfWritePointers())),
                               available)
               < available)
    {
        decoding->fail ("cannot be read: out of memory");
        return std::nullopt;
    }
    return available;
}

juce::String FfmpegSource::failureReason() const { return decoding->failure; }

} // namespace vorlund::analyzer
