#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace vorlund::analyzer
{

// FFmpeg's contexts, each freed by its own function.
struct FormatCloser
{
    void operator() (AVFormatContext* context) const noexcept { avformat_close_input (&context); }
};
struct FileIoCloser // an AVIOContext that avio_open2 made
{
    void operator() (AVIOContext* context) const noexcept { avio_closep (&context); }
};
struct StreamIoFreer // an AVIOContext made with avio_alloc_context, and its buffer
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
struct SampleQueueFreer
{
    void operator() (AVAudioFifo* fifo) const noexcept { av_audio_fifo_free (fifo); }
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;
using FileIo = std::unique_ptr<AVIOContext, FileIoCloser>;
using StreamIo = std::unique_ptr<AVIOContext, StreamIoFreer>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using SampleConverter = std::unique_ptr<SwrContext, ConverterFreer>;
using SampleQueue = std::unique_ptr<AVAudioFifo, SampleQueueFreer>;

} // namespace vorlund::analyzer
