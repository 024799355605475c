#pragma once

#include "reading/FfmpegHandles.h"
#include "reading/FlacSignatureCheck.h"
#include "reading/LayoutChoice.h"
#include "reading/OggPageCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorlund::analyzer
{

// One audio stream of an opened container, decoded to 32-bit float in its
// own sample rate and channel layout (libswresample changes the sample
// format only) and queued until handed out. Checked as it goes: a rate the
// meter takes, kept throughout with the layout; every packet decoding; no end
// before the length its header announces; in an Ogg container, every page
// whole and matching its CRC, and the stream ending where it says it does.
class FfmpegStreamDecoder
{
public:
    // label names the stream in messages ("audio stream 0:a:1"), codecName
    // its codec; oggPages, for an Ogg container, its pages as far as they
    // have been read (it outlives the decoder). nullptr with the reason in
    // whyNot when there is no decoder for the stream or it does not open.
    static std::unique_ptr<FfmpegStreamDecoder> open (AVFormatContext& format, AVStream& stream,
                                                      const juce::String& label, const juce::String& codecName,
                                                      const OggPageCheck* oggPages, juce::String& whyNot);
    ~FfmpegStreamDecoder();

    // Decodes until `frames` are queued or the stream has ended. False once
    // the stream turned out damaged, cut off or not measurable (failure()
    // says why).
    bool fill (int frames);

    int queuedFrames() const noexcept;

    // Moves queued frames into the start of the channels' buffers.
    bool take (float* const* channels, int frames);

    // Known once the first frame has been decoded.
    int sampleRate() const noexcept { return rate; }
    const AVChannelLayout& channelLayout() const noexcept { return layout; }
    const ChannelLabels& channelLabels() const noexcept { return labels; }
    std::optional<std::int64_t> announcedFrames() const noexcept { return announced; }

    const juce::String& failure() const noexcept { return failureReason; }

    // A piece of the FLAC signature's hashing, from a thread with time.
    bool hashWhileWaiting() { return flacSignature != nullptr && flacSignature->hashOneWaiting(); }

private:
    FfmpegStreamDecoder (AVFormatContext& format, AVStream& stream, const juce::String& label,
                         const juce::String& codecName);

    bool decode (const AVPacket* packetOrFlush);
    bool takeFrame (const AVFrame& decoded);
    bool takeFirst (const AVFrame& decoded);
    bool queueAsFloat (const AVFrame& decoded);
    bool endReached();
    bool undecodable (int error);
    bool nothingMoreToRead();
    bool oggPageDamaged() const noexcept;
    bool failOnOggPage();
    bool fail (const juce::String& reason); // keeps the first reason; false
    juce::String truncatedReason() const;
    double secondsDecoded() const noexcept;

    AVFormatContext& format;
    AVStream& stream;
    const juce::String label, codecName;
    const OggPageCheck* oggPages = nullptr;
    std::unique_ptr<FlacSignatureCheck> flacSignature;

    CodecContext codec;
    Packet packet{ av_packet_alloc() };
    Frame frame{ av_frame_alloc() };
    SampleConverter converter; // for decoders that give another sample format
    int converterFormat = AV_SAMPLE_FMT_NONE;
    std::vector<std::vector<float>> converted;
    SampleQueue queue;

    int rate = 0; // 0 until the first frame is decoded
    AVChannelLayout layout{};
    ChannelLabels labels;
    std::optional<std::int64_t> announced;
    bool announcedLengthHolds = false; // from the stream's header, not guessed from a bit rate
    std::int64_t decodedFrames = 0;
    bool drained = false;
    juce::String failureReason;
};

} // namespace vorlund::analyzer
