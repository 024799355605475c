#include "reading/FfmpegStreamDecoder.h"

#include "reading/FfmpegChannelLayout.h"
#include "reading/FfmpegNames.h"
#include "reading/SampleRateRange.h"
#include "reading/SecondsText.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
// Codecs lead with priming and end with padding, which an announced length
// may count and the decoded audio leaves out. A shortfall beyond this is a
// file cut off.
std::int64_t truncationTolerance (int rate) { return std::max<std::int64_t> (8192, rate / 10); }
} // namespace

FfmpegStreamDecoder::FfmpegStreamDecoder (AVFormatContext& container, AVStream& audio, const juce::String& streamLabel,
                                          const juce::String& codecText)
    : format (container), stream (audio), label (streamLabel), codecName (codecText)
{
}

FfmpegStreamDecoder::~FfmpegStreamDecoder() { av_channel_layout_uninit (&layout); }

std::unique_ptr<FfmpegStreamDecoder> FfmpegStreamDecoder::open (AVFormatContext& format, AVStream& stream,
                                                                const juce::String& label,
                                                                const juce::String& codecName,
                                                                const OggPageCheck* oggPages, juce::String& whyNot)
{
    const auto* decoder = avcodec_find_decoder (stream.codecpar->codec_id);
    if (decoder == nullptr)
    {
        whyNot = "cannot decode its " + label + ": there is no decoder for its codec, " + codecName;
        return nullptr;
    }

    std::unique_ptr<FfmpegStreamDecoder> made (new FfmpegStreamDecoder (format, stream, label, codecName));
    made->oggPages = oggPages;
    made->codec.reset (avcodec_alloc_context3 (decoder));
    if (made->codec == nullptr || made->packet == nullptr || made->frame == nullptr)
    {
        whyNot = "cannot be decoded: out of memory";
        return nullptr;
    }
    auto error = avcodec_parameters_to_context (made->codec.get(), stream.codecpar);
    made->codec->pkt_timebase = stream.time_base;
    // Frames whose checksums do not match (FLAC's frame CRC, MP3's optional
    // CRC, AC-3's, ...) are errors rather than decoded as they are.
    made->codec->err_recognition |= AV_EF_CRCCHECK | AV_EF_EXPLODE;
    made->flacSignature = FlacSignatureCheck::forStream (*stream.codecpar);
    if (error >= 0)
        error = avcodec_open2 (made->codec.get(), decoder, nullptr);
    if (error < 0)
    {
        whyNot = "cannot decode its " + label + " (" + codecName + "): " + ffmpegErrorText (error);
        return nullptr;
    }
    return made;
}

int FfmpegStreamDecoder::queuedFrames() const noexcept
{
    return queue != nullptr ? av_audio_fifo_size (queue.get()) : 0;
}

bool FfmpegStreamDecoder::take (float* const* channels, int frames)
{
    if (av_audio_fifo_read (queue.get(), reinterpret_cast<void**> (const_cast<float**> (channels)), frames) < frames)
        return fail ("cannot be read: out of memory");
    return true;
}

bool FfmpegStreamDecoder::fail (const juce::String& reason)
{
    if (failureReason.isEmpty())
        failureReason = reason;
    return false;
}

double FfmpegStreamDecoder::secondsDecoded() const noexcept
{
    return rate > 0 ? static_cast<double> (decodedFrames) / rate : 0.0;
}

bool FfmpegStreamDecoder::fill (int frames)
{
    if (failureReason.isNotEmpty())
        return false;
    while (!drained && (queue == nullptr || av_audio_fifo_size (queue.get()) < frames))
    {
        const auto error = av_read_frame (&format, packet.get());
        if (error == AVERROR_EOF)
        {
            drained = true;
            return decode (nullptr) && endReached();
        }
        if (error < 0)
        {
            if (oggPageDamaged())
                return failOnOggPage();
            return fail ("damaged or cut off: reading stops after " + secondsText (secondsDecoded()) + " ("
                         + ffmpegErrorText (error) + ")");
        }

        // FFmpeg's Ogg demuxer skips a damaged page and reads on.
        const auto ours = packet->stream_index == stream.index;
        if (ours && oggPageDamaged() && packet->pos >= *oggPages->firstDamage())
        {
            av_packet_unref (packet.get());
            return failOnOggPage();
        }
        const auto decoded = !ours || decode (packet.get());
        av_packet_unref (packet.get());
        if (!decoded)
            return false;
    }
    return failureReason.isEmpty();
}

bool FfmpegStreamDecoder::decode (const AVPacket* packetOrFlush)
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
        const auto taken = damaged ? undecodable (AVERROR_INVALIDDATA) : takeFrame (*frame);
        av_frame_unref (frame.get());
        if (!taken)
            return false;
    }
}

bool FfmpegStreamDecoder::oggPageDamaged() const noexcept
{
    return oggPages != nullptr && oggPages->firstDamage().has_value();
}

bool FfmpegStreamDecoder::failOnOggPage()
{
    const auto at = juce::String (*oggPages->firstDamage());
    return fail ("damaged: "
                 + (oggPages->damageIsCrcMismatch() ? "its Ogg page at byte " + at + " fails its CRC check"
                                                    : "the bytes at " + at + " are not an Ogg page")
                 + ", after " + secondsText (secondsDecoded()));
}

bool FfmpegStreamDecoder::undecodable (int error)
{
    if (oggPageDamaged())
        return failOnOggPage();
    // The last frame of a file cut off in its middle does not decode either.
    if (nothingMoreToRead())
        return fail (truncatedReason());
    return fail ("undecodable " + label + " (" + codecName + ") after " + secondsText (secondsDecoded()) + ": "
                 + ffmpegErrorText (error));
}

bool FfmpegStreamDecoder::nothingMoreToRead()
{
    if (drained)
        return true;
    // A packet of its own: the one that failed is still the caller's.
    const Packet next{ av_packet_alloc() };
    for (;;)
    {
        const auto error = next != nullptr ? av_read_frame (&format, next.get()) : AVERROR (ENOMEM);
        if (error < 0)
            return true;
        const auto ours = next->stream_index == stream.index;
        av_packet_unref (next.get());
        if (ours)
            return false;
    }
}

bool FfmpegStreamDecoder::endReached()
{
    if (oggPageDamaged())
        return failOnOggPage();
    if (decodedFrames == 0)
        return fail ("contains no audio (0 samples)");
    if (oggPages != nullptr && !oggPages->endsCleanly())
        return fail ("truncated: the audio data ends after " + secondsText (secondsDecoded())
                     + ", before the end of its Ogg stream (its last page is cut off or not marked as the last)");
    if (announcedLengthHolds && announced.has_value() && decodedFrames + truncationTolerance (rate) < *announced)
        return fail (truncatedReason());
    if (flacSignature != nullptr && !flacSignature->matches())
        return fail ("damaged: the audio does not match the MD5 signature in its header");
    return true;
}

juce::String FfmpegStreamDecoder::truncatedReason() const
{
    if (announcedLengthHolds && announced.has_value() && rate > 0)
        return "truncated: its header announces " + juce::String (*announced) + " samples ("
               + secondsText (static_cast<double> (*announced) / rate) + ") but the audio data ends early, after "
               + secondsText (secondsDecoded());
    return "truncated: the audio data ends in the middle of a frame, after " + secondsText (secondsDecoded());
}

bool FfmpegStreamDecoder::takeFrame (const AVFrame& decoded)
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
    if (flacSignature != nullptr)
        flacSignature->add (decoded);
    decodedFrames += decoded.nb_samples;
    return true;
}

bool FfmpegStreamDecoder::takeFirst (const AVFrame& decoded)
{
    rate = decoded.sample_rate;
    if (av_channel_layout_copy (&layout, &decoded.ch_layout) < 0)
        return fail ("cannot be decoded: out of memory");

    if (const auto problem = sampleRateProblem (rate); problem.isNotEmpty())
        return fail (problem);
    if (layout.nb_channels < 1)
        return fail ("has no channels");
    labels = channelLabelsOf (layout);

    // The stream's own length, or the file's where the stream is all it holds.
    const auto bitRateGuess = format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
    {
        announced = av_rescale_q (stream.duration, stream.time_base, AVRational{ 1, rate });
        announcedLengthHolds = !bitRateGuess;
    }
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
    {
        announced = av_rescale (format.duration, rate, AV_TIME_BASE);
        announcedLengthHolds = !bitRateGuess && format.nb_streams == 1;
    }

    queue.reset (av_audio_fifo_alloc (AV_SAMPLE_FMT_FLTP, layout.nb_channels, 1 << 15));
    return queue != nullptr || fail ("cannot be decoded: out of memory");
}

bool FfmpegStreamDecoder::queueAsFloat (const AVFrame& decoded)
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

} // namespace vorlund::analyzer
