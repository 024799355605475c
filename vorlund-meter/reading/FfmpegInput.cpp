#include "reading/FfmpegInput.h"

#include "reading/FfmpegNames.h"

#include <cstring>
#include <mutex>

namespace vorlund::analyzer
{

namespace
{
// FFmpeg sizes some blocks by what a header claims before it knows that the
// file holds as much: a damaged WAV's bext or LIST chunk makes it take and
// zero a gigabyte or two. No block that reading audio needs comes near this.
constexpr std::size_t largestFfmpegBlock = std::size_t (256) << 20;

void prepareFfmpeg()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        av_log_set_level (AV_LOG_QUIET);
                        av_max_alloc (largestFfmpegBlock);
                    });
}

constexpr int streamBufferBytes = 1 << 16;

// FFmpeg's read callback for a std::istream. Every byte passes here once,
// in order, so the Ogg pages are checked on the way at little cost.
int readFromStream (void* opaque, std::uint8_t* buffer, int size)
{
    auto& pipe = *static_cast<FfmpegInput::Pipe*> (opaque);
    pipe.stream->read (reinterpret_cast<char*> (buffer), size);
    const auto got = static_cast<int> (pipe.stream->gcount());
    if (got > 0)
    {
        pipe.pages.feed (buffer, static_cast<std::size_t> (got));
        return got;
    }
    return pipe.stream->bad() ? AVERROR (EIO) : AVERROR_EOF;
}

bool isOgg (const AVFormatContext& format) { return std::strcmp (format.iformat->name, "ogg") == 0; }

AVDictionary* localFilesOnly()
{
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    return options;
}

// Recognises the format of what the input's reader reads, then reads its
// header and probes its streams.
std::unique_ptr<FfmpegInput> openContainer (std::unique_ptr<FfmpegInput> input, AVIOContext& reader, const char* url,
                                            juce::String& whyNot)
{
    const AVInputFormat* container = nullptr;
    if (const auto error = av_probe_input_buffer2 (&reader, &container, url, nullptr, 0, 0); error < 0)
    {
        whyNot = error == AVERROR_INVALIDDATA ? juce::String ("not an audio or video file in any known format")
                 : error == AVERROR_EOF       ? juce::String ("empty file (0 bytes)")
                                              : "cannot be read: " + ffmpegErrorText (error);
        return nullptr;
    }

    auto* opened = avformat_alloc_context();
    if (opened == nullptr)
    {
        whyNot = "cannot be read: out of memory";
        return nullptr;
    }
    opened->pb = &reader;
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A demuxer that can check its container's checksums (MPEG-TS sections,
    // Matroska's CRC-32 elements, ...) reports a mismatch as an error instead
    // of reading on.
    opened->error_recognition |= AV_EF_CRCCHECK | AV_EF_EXPLODE;
    auto options = localFilesOnly();
    const auto openError = avformat_open_input (&opened, url, container, &options);
    av_dict_free (&options);
    if (openError < 0) // the format is known, its header is not
    {
        // With FFmpeg's blocks capped, a header it cannot find the memory for
        // claims a size that no file of this kind holds.
        const auto why = openError == AVERROR (ENOMEM) ? juce::String ("a size in it is far too large")
                                                       : ffmpegErrorText (openError);
        whyNot = "damaged or cut off: its " + containerName (*container) + " header cannot be read (" + why + ")";
        return nullptr;
    }
    input->format.reset (opened);

    if (const auto error = avformat_find_stream_info (opened, nullptr); error < 0)
    {
        whyNot = "damaged: " + ffmpegErrorText (error);
        return nullptr;
    }
    return input;
}
} // namespace

const OggPageCheck* FfmpegInput::oggPages() const noexcept
{
    if (format == nullptr || !isOgg (*format))
        return nullptr;
    if (filePages.has_value())
        return &*filePages;
    // Bytes that do not begin with a page (an ID3v2 tag that FFmpeg reads
    // past) leave nothing to check, as for a file.
    return pipe.stream != nullptr && pipe.pages.isOgg() ? &pipe.pages : nullptr;
}

std::unique_ptr<FfmpegInput> openFfmpegInput (const juce::File& file, juce::String& whyNot)
{
    prepareFfmpeg();
    auto input = std::make_unique<FfmpegInput>();

    const auto url = "file:" + file.getFullPathName();
    auto options = localFilesOnly();
    AVIOContext* reader = nullptr;
    const auto error = avio_open2 (&reader, url.toRawUTF8(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free (&options);
    if (error < 0)
    {
        whyNot =
            error == AVERROR (ENOENT) ? juce::String ("no such file") : "cannot be opened: " + ffmpegErrorText (error);
        return nullptr;
    }
    input->fileIo.reset (reader);
    input = openContainer (std::move (input), *reader, url.toRawUTF8(), whyNot);
    if (input != nullptr && isOgg (*input->format))
        if (auto pages = checkOggFile (file); pages.has_value() && pages->isOgg())
            input->filePages = std::move (pages);
    return input;
}

std::unique_ptr<FfmpegInput> openFfmpegInput (std::istream& stream, juce::String& whyNot)
{
    prepareFfmpeg();
    if (stream.peek() == std::char_traits<char>::eof())
    {
        whyNot = "nothing to read (0 bytes)";
        return nullptr;
    }
    auto input = std::make_unique<FfmpegInput>();
    input->pipe.stream = &stream;

    auto* buffer = static_cast<unsigned char*> (av_malloc (streamBufferBytes));
    auto* reader = buffer != nullptr ? avio_alloc_context (buffer, streamBufferBytes, 0, &input->pipe, readFromStream,
                                                           nullptr, nullptr)
                                     : nullptr;
    if (reader == nullptr)
    {
        av_free (buffer);
        whyNot = "cannot be read: out of memory";
        return nullptr;
    }
    input->streamIo.reset (reader);
    return openContainer (std::move (input), *reader, "", whyNot);
}

} // namespace vorlund::analyzer
